// The game with a picture: in a window, or as PNG screenshots with no display at all.
//
// Both modes set the game up as the headless mode does (GameSession): every component type
// registered, the build list read, a store installed (the save file, or an empty in-memory
// store), the random source seeded, the advert record cleared, and the first scene of the
// list (or the named one) loaded. With `demo` the game then plays itself (DemoDirector)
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

namespace engine {
class Engine;
class WindowEvents;
struct WindowReport;
}  // namespace engine

namespace app {

// What the game starts from, in every mode that plays the build list.
struct GameSetup {
    std::filesystem::path buildList;
    std::optional<std::string> sceneName;           // default: the list's first scene
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    std::optional<int> coins;                       // the campaign's coins to start with
    uint64_t seed = 0;
    bool openLinks = true;  // false: web addresses are only recorded (offscreen, tests)
};

// The engine set up to play the build list. The store it installs is uninstalled again
// when the session ends. One session at a time per process (the store is process-wide).
class GameSession {
  public:
    GameSession(const GameSetup& setup, std::ostream& err);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // kExitOk once the first scene is loaded; the error went to `err` otherwise.
    int status() const { return status_; }
    engine::Engine& engine() { return *engine_; }
    // Set when a scene the game switched to later could not be loaded.
    const std::string& sceneFailure() const { return *sceneFailure_; }

  private:
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<std::string> sceneFailure_;
    int status_ = 0;
};

struct VisualOptions {
    GameSetup setup;
    bool demo = false;
    std::optional<double> demoSeconds;              // the demo stops after this much play
    std::optional<std::filesystem::path> scenario;   // screenshots only: a script to play...
    std::optional<std::filesystem::path> sceneFile;  // ...starting in this scene file
    bool adBanners = true;                           // placeholder bars where banners sit

    // The window.
    int width = 1280;  // the landscape size; portrait turns it
    int height = 720;
    bool fullscreen = false;
    bool vsync = false;
    int frameCap = 60;       // without vsync; 0: as fast as possible
    bool sound = true;       // false: no audio device is opened
    double fixedDt = 0;      // > 0: every frame advances by this instead of the measured time
    uint64_t maxFrames = 0;  // > 0: stop after this many frames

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

int runGameWindow(const VisualOptions& options, std::ostream& out, std::ostream& err);
int runScreenshots(const VisualOptions& options, std::ostream& out, std::ostream& err);

// The file name a screenshot of `scene` at `frame` gets: 000120-garage.png (six digits, so
// names sort in frame order up to frame 999999).
std::string screenshotName(uint64_t frame, const std::string& scene);

}  // namespace app
