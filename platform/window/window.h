// The game on screen: the window loop, offscreen screenshots, and whether a display exists.
//
// GameWindow is a resizable SDL2 window with an OpenGL 3.3 core context, the FrameHost of
// the desktop's FrameLoop (platform/core/frame_loop.h). Each pass: window events go to the
// input backend (keyboard, mouse, touch, game controllers) and the pass measures the real
// time since the last; after the engine's frame the renderer draws it letterboxed to the
// orientation's aspect, sound follows, and the frame is shown. The window is 16:9 and turns
// 9:16 while the screen orientation is portrait. Losing focus pauses the frame loop and the
// sound; F11 or Alt+Return toggles fullscreen.
//
// runWindow() plays the engine in a GameWindow until the window is closed or the game asks to
// quit (Device::quit).
//
// runOffscreen() needs no display: it renders through EGL on Mesa into an offscreen picture
// of the orientation's shape (long x short side, turned for portrait), runs options.frames
// frames of options.dt and writes PNG files (the last frame, or every `every`-th frame as
// NAME_0001.png, ...).
//
// Both return 0 when done, 1 when the window, context or renderer cannot be made (with an
// error line), 2 when a picture cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/frame_loop.h"
#include "platform/core/types.h"
#include "platform/input/input.h"

namespace engine {

class Engine;

// Window events a scripted session sends; they reach the game through the window's own
// event queue and input backend, exactly as a player's would. Points are picture pixels,
// origin bottom-left (as Input reports the pointer).
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    virtual void key(Key key, bool down) = 0;
    virtual void mouseMove(Vec2 picturePoint) = 0;
    virtual void mouseButton(Vec2 picturePoint, bool down) = 0;
    virtual void close() = 0;  // as the window's close button
    virtual Vec2 pictureSize() const = 0;
};

struct WindowOptions {
    std::string title = "Gearshift";
    int width = 1280;  // landscape size; portrait turns it to height*9/16 x height
    int height = 720;
    bool fullscreen = false;
    bool vsync = false;
    int frameCap = 60;  // frames per second without vsync; 0: as fast as possible
    bool sound = true;
    bool adBanners = false;  // outlined advert slot frames (layout checks)
    bool pauseOnFocusLoss = true;
    double fixedDt = 0;      // > 0: every frame advances by this instead of the measured time
    uint64_t maxFrames = 0;  // > 0: stop after this many frames
    // Runs at the top of every pass of the loop, before its events are read, paused passes
    // included (scripted sessions push events here); `frame` counts the frames run so far.
    std::function<void(Engine&, WindowEvents&, uint64_t frame)> beforeFrame;
};

struct OffscreenOptions {
    std::filesystem::path path = "screenshot.png";
    int frames = 1;
    double dt = 1.0 / 60;
    int longSide = 1280;
    int shortSide = 720;
    int every = 0;  // 0: write the last frame only
    bool adBanners = false;
    std::function<void(Engine&, int frame)> beforeFrame;
};

// What runWindow measured, for benchmarks and the closing log line.
struct WindowReport {
    uint64_t frames = 0;
    double secondsToFirstFrame = 0;  // from the call to the first frame shown
    double seconds = 0;
};

// The desktop window as a frame host. ok() is false (with an error line logged) when the
// window, context or renderer cannot be made.
class GameWindow final : public FrameHost {
  public:
    GameWindow(Engine& engine, const WindowOptions& options);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    bool ok() const;
    WindowEvents& events();
    const WindowReport& report() const;

    Pass begin(Engine& engine) override;
    void present(Engine& engine) override;
    double idleSeconds() const override;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

int runWindow(Engine& engine, const WindowOptions& options);
int runWindow(Engine& engine, const WindowOptions& options, WindowReport& report);
int runOffscreen(Engine& engine, const OffscreenOptions& options);
// True when a window can be opened here (an X11 or Wayland display answers).
bool displayAvailable();

}  // namespace engine
