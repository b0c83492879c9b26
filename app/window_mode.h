// The game with a picture: in a window, or as PNG screenshots with no display at all.
//
// Both modes set the game up as every mode does (GameSession, app/game_session.h) and run it
// in the one frame loop (engine::FrameLoop). With `demo` the game then plays itself (DemoDirector)
// from that scene.
//
// runGameWindow() plays it in the window loop (platform/window/window.h) until the window is
// closed, the game quits, the demo is played through or stuck (or has played `demoSeconds`),
// or `maxFrames` have run.
// runScreenshots() runs `frames` frames of `dt` offscreen and writes every `every`-th frame
// (or only the last) to screenshotDir as NNNNNN-scene.png (frame number, then the scene shown,
// in lower case with dashes: 000120-garage.png, 000600-loading-1.png), printing one JSON line per
// picture: {"frame":120,"scene":"Garage","file":"shots/000120-garage.png"}. With `scenario`
// the scenario runner plays its script instead and the pictures are taken after its frames.
//
// Exit codes as the other modes': 0 done, 1 no window or renderer (or the demo got stuck),
// 2 a bad command line or a picture not written, 3 a bad scene file or build list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/game_session.h"

namespace engine {
class Engine;
class WindowEvents;
struct WindowReport;
}  // namespace engine

namespace app {

struct VisualOptions {
    GameSetup setup;
    bool demo = false;
    std::optional<double> demoSeconds;               // the demo stops after this much play
    std::optional<std::filesystem::path> scenario;   // screenshots only: a script to play...
    std::optional<std::filesystem::path> sceneFile;  // ...starting in this scene file
    bool adBanners = false;                          // outlined frames where banners would sit

    // The window.
    int width = 1280;  // the landscape size; portrait turns it
    int height = 720;
    bool fullscreen = false;
    bool vsync = false;
    int frameCap = 60;             // without vsync; 0: as fast as possible
    bool sound = true;             // false: no audio device is opened
    bool pauseOnFocusLoss = true;  // false: frames go on while the window is unfocused
    double fixedDt = 0;            // > 0: every frame advances by this instead of the measured time
    uint64_t maxFrames = 0;        // > 0: stop after this many frames

    // Screenshots.
    std::filesystem::path screenshotDir = "screenshots";
    int frames = 1;
    int every = 0;  // 0: the last frame only
    double dt = 1.0 / 64;
    int longSide = 1280;  // the picture is long x short in landscape, short x long in portrait
    int shortSide = 720;

    // For scripted sessions and tests: `prepared` runs once the game is set up, before the
    // first frame; `beforeFrame` at the top of every pass of the window loop.
    std::function<void(engine::Engine&)> prepared;
    std::function<void(engine::Engine&, engine::WindowEvents&, uint64_t frame)> beforeFrame;
    engine::WindowReport* report = nullptr;  // filled by runGameWindow when given
};

// True when a window can be opened here (a build with a window and a display that answers).
bool windowAvailable();
int runGameWindow(const VisualOptions& options, std::ostream& out, std::ostream& err);
int runScreenshots(const VisualOptions& options, std::ostream& out, std::ostream& err);

// The file name a screenshot of `scene` at `frame` gets: 000120-garage.png (six digits, so
// names sort in frame order up to frame 999999).
std::string screenshotName(uint64_t frame, const std::string& scene);

}  // namespace app
