// The browser's program: the game in its page (platform/web), on the same session and frame
// loop as every other mode. The page passes its address's settings as arguments:
//   --demo           the game plays itself (the desktop's demo, shown)
//   --scene NAME     start in this scene of the build list
//   --dpr N          the device pixel ratio cap (default 2)
//   --empty-save     start from an empty in-memory store (the browser's save is left alone)
//   --no-sound
//   --adslots        outline the ad slots (a debugging aid; off otherwise, as on the desktop)
// main() returns at once: the save folder is read from IndexedDB first, then the game starts
// and the browser's animation frames drive it.
// The page may start the game before all its data is in (the first scene's files come first,
// the rest while it plays): a scene change then waits, frame by frame, until the page says the
// rest is mounted (gs_page_data_mounted), with the page's loading screen over the last picture.
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_session.h"
#include "app/headless.h"
#include "app/scenario.h"
#include "demo/DemoDirector.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"
#include "platform/gl/gl_renderer.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "platform/web/web_devices.h"
#include "platform/web/web_page.h"
#include "platform/web/web_save.h"
#include "settings/SettingsSystem.h"

namespace {

struct PageArgs {
    bool demo = false;
    bool emptySave = false;
    bool sound = true;
    bool adSlots = false;
    float maxPixelRatio = 2;
    std::string scene;
};

// The page's own host, held at a scene change until the rest of the data is mounted: no frame
// runs meanwhile, so the game's time stands still and the picture stays as it was.
class DataGate final : public engine::FrameHost {
  public:
    explicit DataGate(engine::WebPage& page) : page_(page) {}
    Pass begin(engine::Engine& engine) override {
        Pass pass = page_.begin(engine);
        const bool held = !mounted && engine.loadPending();
        if (held != waiting_) {
            waiting_ = held;
            // JavaScript inside: the formatter would split its operators.
            // clang-format off
            EM_ASM({ if (Module.onDataWait) Module.onDataWait($0); }, held);
            // clang-format on
        }
        if (held) pass.paused = true;
        return pass;
    }
    void present(engine::Engine& engine) override { page_.present(engine); }

    bool mounted = false;  // the whole of the data is in

  private:
    engine::WebPage& page_;
    bool waiting_ = false;
};

struct Game {
    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<engine::WebPage> page;
    std::unique_ptr<DataGate> gate;
    std::unique_ptr<engine::FrameLoop> loop;
};

PageArgs gArgs;
Game* gGame = nullptr;
bool gDataMounted = false;
int gFault = 0;  // see gs_page_fault

void faultForTests() {
    if (gFault == 1) {
        static std::vector<std::unique_ptr<char[]>> kept;  // kept, so the compiler cannot drop it
        kept.emplace_back(new char[size_t{3} << 30]);      // more than the page may have
    }
    if (gFault == 2) __builtin_trap();
}

void fail(const std::string& message) {
    std::cerr << message << "\n";
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    EM_ASM({ if (Module.onGameError) Module.onGameError(UTF8ToString($0)); }, message.c_str());
    // clang-format on
}

void startScene();
void startPage();

// The start, once the save folder is read: the game's session, then (startScene) its first
// scene, then (startPage) the page it draws in and its frames.
void start() {
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    EM_ASM({ performance.mark('gearshift:save'); });  // the save folder is read
    // clang-format on
    gGame = new Game;  // lives as long as the page
    app::GameSetup setup;
    setup.buildList = "scenes/build_list.json";
    setup.sceneFilesLater = !gDataMounted;  // they come while the first scene plays
    if (!gArgs.scene.empty()) setup.sceneName = gArgs.scene;
    if (!gArgs.emptySave) {
        auto file = std::make_shared<engine::FileStore>(
            std::string(engine::kWebSaveFolder) + "/save.json", engine::syncedFileLayer());
        setup.store = file;
        if (engine::savesOff()) {
            // Nothing reaches the browser's storage this session: play from what could be read,
            // and say so on screen.
            auto copy = std::make_shared<engine::MemoryStore>();
            for (const std::string& key : file->keys()) {
                if (auto i = file->getInt(key))
                    copy->setInt(key, *i);
                else if (auto f = file->getFloat(key))
                    copy->setFloat(key, *f);
            }
            copy->setNotSaving("the progress this browser kept could not be read");
            setup.store = copy;
        }
    }
    if (gArgs.demo) setup.coins = 1500;  // as the desktop's demo on an empty save
    setup.loadFirstScene = false;        // in a task of its own (startScene)
    std::ostringstream why;
    gGame->session = std::make_unique<app::GameSession>(setup, why);
    if (gGame->session->status() != app::kExitOk) return fail(why.str());
    engine::Engine& game = gGame->session->engine();
    game.service<SettingsSystem>().measuring = true;  // graphics "Auto" goes by real frames
    game.service<engine::WebDevices>();  // tilt and vibration, where the device has them
    // The first scene, then the picture's side (the GL context, the renderer), each in a task
    // of its own: the browser may draw and take input between the parts of the start.
    emscripten_async_call([](void*) { startScene(); }, nullptr, 0);
}

void startScene() {
    const auto& list = gGame->session->buildList();
    const std::string name =
        !gArgs.scene.empty() ? gArgs.scene : (list.empty() ? std::string() : list.front().name);
    std::string error;
    if (!gGame->session->loadScene(name, error))
        return fail(!error.empty() ? error
                    : list.empty() ? "scenes/build_list.json: the build list is empty"
                                   : "scene '" + name + "' is not in scenes/build_list.json");
    emscripten_async_call([](void*) { startPage(); }, nullptr, 0);
}

void startPage() {
    engine::Engine& game = gGame->session->engine();
    engine::WebPageOptions options;
    options.maxPixelRatio = gArgs.maxPixelRatio;
    options.sound = gArgs.sound;
    options.adBanners = gArgs.adSlots;
    options.onHidden = [] {
        engine::PrefsStore::backend().flush();
        engine::flushSaveFolder();
    };
    gGame->page = std::make_unique<engine::WebPage>(game, options);
    if (!gGame->page->ok()) return fail("This browser cannot show the game (no WebGL2).");

    if (gArgs.demo) {
        auto& director = game.service<DemoDirector>();
        director.onEvent = [](const DemoEvent& ev) {
            std::cout << app::demoEventLine(ev) << std::endl;
        };
        DemoDirector::Plan plan;
        plan.followOrientation = false;  // the page turns with the orientation itself
        director.start(plan);
    }
    gGame->gate = std::make_unique<DataGate>(*gGame->page);
    gGame->gate->mounted = gDataMounted;
    gGame->loop = std::make_unique<engine::FrameLoop>(game, gGame->gate.get());
    gGame->loop->fixedDt = 0;  // the page measures each frame
    gGame->loop->afterFrame = [](engine::Engine& e) {
        // A level or a run under way keeps the phone's screen on; menus and pauses do not.
        const std::string& scene = e.sceneName();
        const bool playing =
            (scene == "SampleScene" || scene == "FreeDrive" || scene == "CS_Road") &&
            e.timeScale() > 0;
        static int told = -1;
        if (static_cast<int>(playing) != told) {
            told = playing;
            // JavaScript inside: the formatter would split its operators.
            // clang-format off
            EM_ASM({ if (Module.onPlaying) Module.onPlaying($0); }, playing);
            // clang-format on
        }
        faultForTests();
        const std::string& failure = gGame->session->sceneFailure();
        if (failure.empty()) return true;
        fail(failure);
        return false;
    };
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    EM_ASM({ if (Module.onGameStarted) Module.onGameStarted(); });
    // clang-format on
    engine::WebPage::run(*gGame->loop);
}

}  // namespace

// The page's safe areas (CSS pixels from each screen edge), whenever they change.
extern "C" EMSCRIPTEN_KEEPALIVE void gs_page_safe_area(float left, float top, float right,
                                                       float bottom) {
    if (gGame && gGame->page) gGame->page->setSafeArea(left, top, right, bottom);
}

// The rest of the data is in the game's files: scene changes go ahead.
extern "C" EMSCRIPTEN_KEEPALIVE void gs_page_data_mounted() {
    gDataMounted = true;
    if (gGame && gGame->gate) gGame->gate->mounted = true;
}

// For the page's tests of its failure screens: the next frame runs out of memory (1) or
// crashes (2), as a fault in play would.
extern "C" EMSCRIPTEN_KEEPALIVE void gs_page_fault(int kind) {
    gFault = kind;
}

// For the page's tests: what the game sees of the pointers, as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* gs_page_probe() {
    static std::string text;
    if (!gGame || !gGame->session) return "{}";
    engine::Engine& game = gGame->session->engine();
    nlohmann::json fingers = nlohmann::json::array(), pressed = nlohmann::json::array();
    const engine::Input& input = game.service<engine::Input>();
    for (const engine::Pointer& p : input.pointers())
        fingers.push_back(
            {{"id", p.id}, {"down", p.down}, {"x", p.position.x}, {"y", p.position.y}});
    for (const engine::SceneObject* o : engine::EventSystem::of(game).pressedElements())
        pressed.push_back(o->name());
    nlohmann::json store = nlohmann::json::object();
    const engine::StoreBackend& saved = engine::PrefsStore::backend();
    for (const std::string& key : saved.keys()) {
        if (auto i = saved.getInt(key))
            store[key] = *i;
        else if (auto f = saved.getFloat(key))
            store[key] = *f;
    }
    const SettingsSystem& settings = game.service<SettingsSystem>();
    nlohmann::json render = nlohmann::json::object();
    if (const engine::RenderStats* r = gGame->page ? gGame->page->renderStats() : nullptr)
        render = {{"draws", r->drawCalls},
                  {"states", r->stateChanges},
                  {"uploads", r->bufferUploads},
                  {"triangles", r->triangles}};
    text = nlohmann::json{{"scene", game.sceneName()},
                          {"frames", game.time().frameCount},
                          {"pointers", fingers},
                          {"pressed", pressed},
                          {"store", store},
                          {"render", render},
                          {"graphics", GameSettings::graphicsName(settings.level())},
                          {"steer", VehiclePhysics::aids().tiltSteer},
                          {"screen", {input.screenSize.x, input.screenSize.y}},
                          {"safe",
                           {{"left", input.safeInsets.left},
                            {"top", input.safeInsets.top},
                            {"right", input.safeInsets.right},
                            {"bottom", input.safeInsets.bottom}}}}
               .dump();
    return text.c_str();
}

// For the page's tests and bench: stores a whole number, as a settings screen would.
extern "C" EMSCRIPTEN_KEEPALIVE void gs_page_set_int(const char* key, int value) {
    if (gGame && gGame->session) engine::PrefsStore::SetInt(key, value);
}

// For the page's tests: one object by its path from a root ("Canvas/Hud/Gas"), inactive ones
// included: whether it is shown, where it is and its heading in degrees, for an interface
// element its rectangle on the page in CSS pixels (where a finger lands on it), and a label's
// text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* gs_page_object(const char* path) {
    static std::string text;
    nlohmann::json out = {{"found", false}};
    if (gGame && gGame->session && gGame->page) {
        engine::Engine& game = gGame->session->engine();
        if (const engine::SceneObject* o = game.findPath(path)) {
            const engine::Vec3 p = o->position();
            out = {{"found", true},
                   {"shown", o->activeInHierarchy()},
                   {"position", {p.x, p.y, p.z}},
                   {"heading", o->eulerAngles().y}};
            if (const auto* rect = o->getComponent<engine::UiRect>()) {
                const engine::Rect r = rect->screenRect();
                const engine::Vec2 a = gGame->page->toPage({r.min.x, r.max.y}),
                                   b = gGame->page->toPage({r.max.x, r.min.y});
                out["rect"] = {{"x", a.x}, {"y", a.y}, {"width", b.x - a.x}, {"height", b.y - a.y}};
            }
            if (const auto* label = o->getComponent<engine::TextLabel>()) out["text"] = label->text;
            // Whether its picture or text is drawn (a HUD part can be held back while shown).
            const auto* image = o->getComponent<engine::Image>();
            const auto* label = o->getComponent<engine::TextLabel>();
            out["drawn"] = o->activeInHierarchy() &&
                           ((image && image->enabled()) || (label && label->enabled()));
        }
    }
    text = out.dump();
    return text.c_str();
}

int main(int argc, char** argv) {
    // Out of memory: the page says so (not "the game stopped") before the program ends; what
    // the save had written stays written.
    std::set_new_handler([] {
        // JavaScript inside: the formatter would split its operators.
        // clang-format off
        EM_ASM({ if (Module.onOutOfMemory) Module.onOutOfMemory(); });
        // clang-format on
        std::abort();
    });
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--demo")
            gArgs.demo = true;
        else if (a == "--empty-save")
            gArgs.emptySave = true;
        else if (a == "--no-sound")
            gArgs.sound = false;
        else if (a == "--adslots")
            gArgs.adSlots = true;
        else if (a == "--scene" && i + 1 < argc)
            gArgs.scene = argv[++i];
        else if (a == "--dpr" && i + 1 < argc) {
            const double v = std::atof(argv[++i]);
            if (v >= 0.5 && v <= 4) gArgs.maxPixelRatio = static_cast<float>(v);
        }
    }
    if (gArgs.emptySave)
        start();
    else
        engine::mountSaveFolder(start);
    return 0;
}
