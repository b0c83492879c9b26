#include "app/window_mode.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "app/scenario.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "demo/DemoDirector.h"
#include "flow/progress_keys.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/gl/pixel_image.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"

namespace app {

namespace fs = std::filesystem;
using nlohmann::json;

// --- The set-up ------------------------------------------------------------------------------

GameSession::GameSession(const GameSetup& setup, std::ostream& err)
    : sceneFailure_(std::make_shared<std::string>()) {
    registerAllTypes();
    std::string error;
    auto entries = engine::readBuildListEntries(setup.buildList, error);
    if (!entries) {
        err << error << "\n";
        status_ = kExitBadScene;
        return;
    }
    if (entries->empty()) {
        err << setup.buildList.string() << ": the build list is empty\n";
        status_ = kExitBadScene;
        return;
    }
    size_t first = 0;
    if (setup.sceneName) {
        first = entries->size();
        for (size_t i = 0; i < entries->size(); ++i)
            if ((*entries)[i].name == *setup.sceneName) first = i;
        if (first == entries->size()) {
            err << "scene '" << *setup.sceneName << "' is not in " << setup.buildList.string()
                << "\n";
            status_ = kExitBadScript;
            return;
        }
    }

    AdService::reset();
    engine::seedRandom(setup.seed);
    if (setup.saveFile)
        engine::PrefsStore::use(engine::openSaveStore(*setup.saveFile));
    else
        engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    if (setup.coins) engine::PrefsStore::SetInt(keys::TotalCash, *setup.coins);

    engine_ = std::make_unique<engine::Engine>();
    engine_->service<engine::Device>().setOpenerEnabled(setup.openLinks);
    std::vector<engine::BuildEntry> list;
    for (const auto& e : *entries) {
        auto source = engine::sceneFileSource(e.file);
        list.push_back(
            {e.name, [source, failure = sceneFailure_](engine::Engine& en, std::string& why) {
                 const bool ok = source(en, why);
                 if (!ok) *failure = why;
                 return ok;
             }});
    }
    engine_->setBuildList(std::move(list));
    const auto& entry = (*entries)[first];
    if (!engine::loadSceneFile(*engine_, entry.file, error, static_cast<int>(first), entry.name)) {
        err << error << "\n";
        status_ = kExitBadScene;
    }
}

GameSession::~GameSession() {
    // The engine goes first: its components may still write to the store as they are removed.
    engine_.reset();
    engine::PrefsStore::use(nullptr);
}

namespace {

// One JSON line per thing the demo saw, in the headless demo's form: frame, time, event,
// then the fields in their order, whole numbers without a fraction.
void printDemoEvent(std::ostream& out, const DemoEvent& ev) {
    std::string text = dumpJson({{"frame", ev.frame}, {"time", std::round(ev.time * 1e6) / 1e6}});
    text.pop_back();
    text += ",\"event\":";
    text += dumpJson(json(ev.kind));
    for (const DemoEvent::Field& f : ev.fields) {
        json value = f.isText ? json(f.text) : json(f.number);
        if (!f.isText && f.number == std::floor(f.number) && std::fabs(f.number) < 1e15)
            value = static_cast<int64_t>(f.number);
        text += ',';
        text += dumpJson(json(f.name));
        text += ':';
        text += dumpJson(value);
    }
    out << text << "}\n";
    out.flush();
}

void startDemo(engine::Engine& e, std::ostream& out) {
    auto& director = e.service<DemoDirector>();
    director.onEvent = [&out](const DemoEvent& ev) { printDemoEvent(out, ev); };
    // The window and the offscreen picture turn with the orientation themselves.
    DemoDirector::Plan plan;
    plan.followOrientation = false;
    director.start(plan);
}

bool demoOver(engine::Engine& e, const VisualOptions& options) {
    const DemoDirector* d = e.findService<DemoDirector>();
    if (options.demoSeconds && e.time().realTime >= *options.demoSeconds - 1e-9) return true;
    return d && (d->finished() || d->stuck());
}

int demoCode(engine::Engine& e) {
    const DemoDirector* d = e.findService<DemoDirector>();
    return d && d->stuck() ? kExitExpectation : kExitOk;
}

}  // namespace

// --- The window ------------------------------------------------------------------------------

int runGameWindow(const VisualOptions& options, std::ostream& out, std::ostream& err) {
    GameSession session(options.setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();
    if (options.demo) startDemo(game, out);
    if (options.prepared) options.prepared(game);

    engine::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.fullscreen = options.fullscreen;
    w.vsync = options.vsync;
    w.frameCap = options.frameCap;
    w.sound = options.sound;
    w.adBanners = options.adBanners;
    w.fixedDt = options.fixedDt;
    w.maxFrames = options.maxFrames;
    bool failed = false;
    w.beforeFrame = [&](engine::Engine& e, engine::WindowEvents& events, uint64_t frame) {
        // A scene that would not load, or a demo that is over, ends the session as the close
        // button does.
        if (!session.sceneFailure().empty() && !failed) {
            failed = true;
            err << session.sceneFailure() << "\n";
            events.close();
            return;
        }
        if ((options.demo && demoOver(e, options)) || stopRequested()) {
            events.close();
            return;
        }
        if (options.beforeFrame) options.beforeFrame(e, events, frame);
    };
    engine::WindowReport report;
    const int code = engine::runWindow(game, w, report);
    if (options.report) *options.report = report;
    if (code != 0) return kExitExpectation;
    if (failed) return kExitBadScene;
    return options.demo ? demoCode(game) : kExitOk;
}

// --- Screenshots -----------------------------------------------------------------------------

std::string screenshotName(uint64_t frame, const std::string& scene) {
    char number[24];
    std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(frame));
    std::string slug;
    for (const char c : scene) {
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

    bool wanted(uint64_t frame) const {
        return options_.every > 0 ? frame % static_cast<uint64_t>(options_.every) == 0
                                  : frame == static_cast<uint64_t>(std::max(1, options_.frames));
    }

    // False when the picture could not be written.
    bool take(engine::Engine& e, uint64_t frame) {
        std::error_code ec;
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

    GameSetup setup = options.setup;
    setup.openLinks = false;
    GameSession session(setup, err);
    if (session.status() != kExitOk) return session.status();
    engine::Engine& game = session.engine();
    if (options.demo) startDemo(game, out);
    if (options.prepared) options.prepared(game);

    const uint64_t frames = static_cast<uint64_t>(std::max(1, options.frames));
    for (uint64_t f = 1; f <= frames; ++f) {
        camera.beforeFrame(game);
        game.frame(options.dt);
        if (!session.sceneFailure().empty()) {
            err << session.sceneFailure() << "\n";
            return kExitBadScene;
        }
        // The game's quit, or a demo that is over, ends the run with a last picture.
        const bool last = f == frames || game.service<engine::Device>().quitRequested() ||
                          (options.demo && demoOver(game, options)) || stopRequested();
        if ((camera.wanted(f) || (last && options.every == 0)) && !camera.take(game, f))
            return kExitBadScript;
        if (last) break;
    }
    return options.demo ? demoCode(game) : kExitOk;
}

}  // namespace app
