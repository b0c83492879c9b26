// WebPage: the game in a browser page, the FrameHost of the browser's FrameLoop.
//
// It draws into a canvas that fills the page, through a WebGL2 context and the one GL
// renderer (platform/gl, GL ES 3.0 there). The canvas's drawing buffer is its CSS size times
// the device pixel ratio, the ratio capped at options.maxPixelRatio and at the graphics
// setting's RenderSettings::quality.pixelRatio to hold the frame rate on dense phone screens.
// The size is read again when the browser reports a resize, when the safe areas or the
// orientation change, and twice a second; gamepads are looked for four times a second until
// one is there, then every frame. The game's picture is letterboxed to the screen orientation's
// aspect; the page is told the orientation the game wants (data-orientation="landscape" or
// "portrait" on the body), so its style can ask the player to rotate the phone.
//
// Input from the page's events, in picture pixels (origin bottom-left): every touch on the
// canvas is a finger (Input::touchDown/Move/Up, numbered from 0 while it touches; a touch the
// browser cancels is released without a click), the mouse is the mouse, keys come by their
// physical position (KeyboardEvent.code), gamepads through the Gamepad API with the desktop's
// mapping (left stick steers and drives, the triggers drive and brake, A/B/X/Y are pad
// buttons 0-3). The first touch, click or key unlocks sound (the browser keeps audio
// suspended until then); fullscreen and the orientation lock are the page's own (index.html).
// The page's safe areas (setSafeArea, CSS pixels from each screen edge) reach the game as
// Input::safeInsets, in picture pixels.
//
// A hidden page (another tab, the phone locked) pauses the game and its sound: no frames run,
// so the game's time stands still, and the save is flushed to the browser's storage. Coming
// back does not count the hidden time as a long frame.
//
// run(loop) hands the loop to the browser's animation frames and returns at once; each
// display frame steps the loop once, and the page stops calling when the loop ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/frame_loop.h"
#include "platform/core/types.h"

namespace engine {

struct RenderStats;

class Engine;

struct WebPageOptions {
    std::string canvas = "#canvas";
    float maxPixelRatio = 2;  // device pixels per CSS pixel, at most
    bool sound = true;
    bool adBanners = false;  // the ad slots' outlines (a debugging aid; ?adslots on the page)
    // Runs when the page is hidden (after the pause), e.g. to flush the save.
    std::function<void()> onHidden;
};

class WebPage final : public FrameHost {
  public:
    WebPage(Engine& engine, const WebPageOptions& options);
    ~WebPage() override;
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // False (with an error line logged) when no WebGL2 context or renderer could be made.
    bool ok() const;
    // The last frame's draw calls, state changes and uploads (nullptr without a renderer).
    const RenderStats* renderStats() const;

    Pass begin(Engine& engine) override;
    void present(Engine& engine) override;

    // Steps `loop` once per display frame from now on; `loop` must outlive the page's calls.
    static void run(FrameLoop& loop);

    // A point of the picture (pixels, origin bottom-left) on the page: CSS pixels from the
    // canvas's top-left corner, where a touch lands on it.
    Vec2 toPage(Vec2 picturePoint) const;

    // The screen's edges a notch, rounded corners or a home bar cover, in CSS pixels.
    void setSafeArea(float left, float top, float right, float bottom);

    struct State;

  private:
    std::unique_ptr<State> s_;
};

}  // namespace engine
