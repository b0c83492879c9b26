/*
 * Runs the game either in a real window or offscreen, where it writes frames as PNG pictures, and
 * turns the outcome into an exit code. Without a script, both ways open a GameSession, start the
 * demo if asked, and hand control to a frame loop whose callbacks look for a failed scene, a
 * finished demo or a stop signal. With a scenario script, runScenario drives the frames and the
 * code here only hooks picture taking into them. Both offscreen paths share one camera class,
 * which prepares its size before a frame and takes the picture after it.
 */
#include "app/window_mode.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "app/headless.h"
#include "app/scenario.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "common/progress_keys.h"
#include "demo/DemoDirector.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/gl/pixel_image.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"
#include "settings/SettingsSystem.h"

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The callback holds `out` by reference and stays with the director after this returns, so the
// stream must live as long as events may come. Flushing each line lets a reader follow the demo
// while it runs.
void startDemo(engine::Engine& e, std::ostream& out) {
    auto& director = e.service<DemoDirector>();
    director.onEvent = [&out](const DemoEvent& ev) {
        out << demoEventLine(ev) << "\n";
        out.flush();
    };
    // The window and the offscreen picture turn with the orientation themselves.
    DemoDirector::Plan plan;
    plan.followOrientation = false;
    director.start(plan);
}

bool demoOver(engine::Engine& e, const VisualOptions& options) {
    const DemoDirector* d = e.findService<DemoDirector>();
    // The small slack absorbs rounding in the clock: with a limit of 10 s, a time of 9.9999999995
    // already counts as over. The limit holds even when no director exists.
    if (options.demoSeconds && e.time().realTime >= *options.demoSeconds - 1e-9) return true;
    return d && (d->finished() || d->stuck());
}

// A demo ended by its time limit still gives kExitOk; only a stuck director makes the run fail.
int demoCode(engine::Engine& e) {
    const DemoDirector* d = e.findService<DemoDirector>();
    return d && d->stuck() ? kExitExpectation : kExitOk;
}

}  // namespace

// --- The window ------------------------------------------------------------------------------

bool windowAvailable() {
    return engine::displayAvailable();
}

int runGameWindow(const VisualOptions& options, std::ostream& out, std::ostream& err) {
    GameSession session(options.setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();
    game.service<SettingsSystem>().measuring = true;  // graphics "Auto" goes by real frames
    if (options.demo) startDemo(game, out);
    if (options.prepared) options.prepared(game);

    engine::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.fullscreen = options.fullscreen;
    w.vsync = options.vsync;
    w.frameCap = options.frameCap;
    w.sound = options.sound;
    w.pauseOnFocusLoss = options.pauseOnFocusLoss;
    w.adBanners = options.adBanners;
    w.fixedDt = options.fixedDt;
    // Declared after the session and before the loop that points to it, so on return the loop goes
    // first, then the window, then the engine it uses.
    engine::GameWindow window(game, w);
    if (!window.ok()) return kExitExpectation;

    engine::FrameLoop loop(game, &window);
    loop.fixedDt = 0;  // the window measures the frame time (or applies fixedDt itself)
    loop.maxFrames = options.maxFrames;
    bool failed = false;
    loop.beforeFrame = [&](engine::Engine& e) {
        // A scene that would not load, or a demo that is over, ends the session as the close
        // button does.
        if (!session.sceneFailure().empty()) {
            // Remembered outside the loop because the exit code is chosen after it ends, where a
            // failed scene outranks the demo's result.
            failed = true;
            err << session.sceneFailure() << "\n";
            loop.stop(engine::FrameLoop::Stop::Aborted);
            return;
        }
        if ((options.demo && demoOver(e, options)) || stopRequested()) {
            loop.stop(engine::FrameLoop::Stop::Finished);
            return;
        }
        if (options.beforeFrame) options.beforeFrame(e, window.events(), loop.frames());
    };
    loop.run();
    if (options.report) *options.report = window.report();
    if (failed) return kExitBadScene;
    return options.demo ? demoCode(game) : kExitOk;
}

// --- Screenshots -----------------------------------------------------------------------------

std::string screenshotName(uint64_t frame, const std::string& scene) {
    // Six digits are a minimum, so names sort by frame up to 999999; the buffer still holds the 20
    // digits of the largest uint64_t.
    char number[24];
    std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(frame));
    std::string slug;
    for (const char c : scene) {
        // A run of other characters becomes one dash, with none left at either end: frame 42 of
        // "Main Menu (1)" gives 000042-main-menu-1.png. The unsigned char casts are needed because
        // isalnum and tolower are undefined for most negative values.
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.empty()) slug = "scene";
    return std::string(number) + "-" + slug + ".png";
}

namespace {

// Takes the pictures: renders the engine's frame and writes it where it belongs.
class Photographer {
  public:
    Photographer(const VisualOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), shots_(options.longSide, options.shortSide) {
        shots_.renderer().settings.adBanners = options.adBanners;
    }

    // Reports why no picture can be taken; kExitOk when they can.
    int ready() {
        if (shots_.ok()) return kExitOk;
        err_ << shots_.error() << "\n";
        return kExitExpectation;
    }

    // The picture size follows the orientation the game has before each frame.
    void beforeFrame(engine::Engine& e) { shots_.prepare(e); }

    // With every = 30, frames 30, 60 and so on are due; with every = 0, just the frame numbered
    // `frames`, where 0 or less counts as 1.
    bool wanted(uint64_t frame) const {
        return options_.every > 0 ? frame % static_cast<uint64_t>(options_.every) == 0
                                  : frame == static_cast<uint64_t>(std::max(1, options_.frames));
    }

    // False when the picture could not be written.
    bool take(engine::Engine& e, uint64_t frame) {
        std::error_code ec;
        // The folder is made before the first picture; written_ grows only after a successful
        // write, so later pictures skip this.
        if (written_ == 0) fs::create_directories(options_.screenshotDir, ec);
        if (ec) {
            err_ << options_.screenshotDir.string() << ": " << ec.message() << "\n";
            return false;
        }
        const engine::PixelImage img = shots_.render(e);
        const fs::path file = options_.screenshotDir / screenshotName(frame, e.sceneName());
        std::string error;
        if (!img.writePng(file, error)) {
            err_ << error << "\n";
            return false;
        }
        ++written_;
        out_ << dumpJson({{"frame", frame}, {"scene", e.sceneName()}, {"file", file.string()}})
             << "\n";
        out_.flush();
        return true;
    }

    int written() const { return written_; }

  private:
    const VisualOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    engine::OffscreenRenderer shots_;
    int written_ = 0;
};

// The script decides how long the run lasts. `frames` only picks a frame here, so with every = 0 a
// script that ends sooner leaves no picture.
int scenarioScreenshots(const VisualOptions& options, Photographer& camera, std::ostream& out,
                        std::ostream& err) {
    ScenarioOptions s;
    s.script = *options.scenario;
    s.sceneName = options.setup.sceneName;
    s.sceneFile = options.sceneFile;
    std::error_code ec;
    if (fs::exists(options.setup.buildList, ec)) s.buildList = options.setup.buildList;
    s.saveFile = options.setup.saveFile;
    s.seed = options.setup.seed;
    s.dt = options.dt;
    bool writeFailed = false;
    s.beforeFrame = [&camera](engine::Engine& e) { camera.beforeFrame(e); };
    s.afterFrame = [&](engine::Engine& e) {
        const uint64_t frame = e.time().frameCount;
        // After a failed write no more pictures are tried, but the script still runs on; the
        // failure then replaces its exit code.
        if (!writeFailed && camera.wanted(frame)) writeFailed = !camera.take(e, frame);
    };
    const int code = runScenario(s, out, err);
    if (writeFailed) return kExitBadScript;
    return code;
}

}  // namespace

int runScreenshots(const VisualOptions& options, std::ostream& out, std::ostream& err) {
    Photographer camera(options, out, err);
    if (const int code = camera.ready(); code != kExitOk) return code;
    if (options.scenario) return scenarioScreenshots(options, camera, out, err);

    // A copy, so links can be switched off for this run while the caller's options stay unchanged.
    GameSetup setup = options.setup;
    setup.openLinks = false;
    GameSession session(setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();
    if (options.demo) startDemo(game, out);
    if (options.prepared) options.prepared(game);

    engine::FrameLoop loop(game);
    loop.fixedDt = options.dt;
    loop.maxFrames = static_cast<uint64_t>(std::max(1, options.frames));
    int code = kExitOk;
    loop.beforeFrame = [&](engine::Engine& e) { camera.beforeFrame(e); };
    loop.afterFrame = [&](engine::Engine& e) {
        if (!session.sceneFailure().empty()) {
            err << session.sceneFailure() << "\n";
            code = kExitBadScene;
            return false;
        }
        // The game's quit, or a demo that is over, ends the run with a last picture.
        const uint64_t f = loop.frames();
        const bool last = f == loop.maxFrames || e.service<engine::Device>().quitRequested() ||
                          (options.demo && demoOver(e, options)) || stopRequested();
        // An early end still gets its picture when every = 0: with frames = 300 and a quit at
        // frame 120, frame 120 is written. The && order matters, as take must run only when a
        // picture is due.
        if ((camera.wanted(f) || (last && options.every == 0)) && !camera.take(e, f)) {
            code = kExitBadScript;
            return false;
        }
        return !last;
    };
    loop.run();
    if (code != kExitOk) return code;
    return options.demo ? demoCode(game) : kExitOk;
}

}  // namespace app
