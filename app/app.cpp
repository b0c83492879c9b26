/*
 * Turns the command line into one run of the program. parseArgs fills an Args and refuses
 * combinations that no mode can honour; main then tests the modes in turn, copies the settings
 * that mode uses into its options struct and returns the exit code of the function it hands them
 * to. Checking a scene and listing types are done here, while play goes to runHeadless,
 * runGameWindow, runScreenshots, runDemo or runScenario. Where a run keeps its progress is decided
 * by saveFileFor, whose second argument differs from mode to mode.
 */
#include "app/app.h"
#include "app/window_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless.h"
#include "app/scenario.h"
#include "app/script.h"
#include "app/stop_signals.h"
#include "app/types.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Plain text, not built from the code: the defaults it quotes (60 fps, 10 seconds, 1/64 s, 1500
// coins) repeat the initialisers in Args and the fallbacks in main, so a change there has to be
// made here too.
constexpr const char* kHelp = R"(Usage: gearshift [MODE] [OPTIONS]

Modes:
  (none)                  the game in a window; where no display exists, says so and
                          plays the demo headless (as --demo)
  --window                the game in a window (with --demo: the demo in a window);
                          --fullscreen, --vsync, --fps N (default 60), --no-sound;
                          with --screenshot too: --show-ad-slots (outlines where advert
                          banners would sit; without it nothing is drawn for them)
  --screenshot DIR        render frames offscreen (no display needed) to PNG files in DIR:
                          --frames N (default 1), --every K (default: the last frame only),
                          with --scene NAME, --scenario SCRIPT or --demo
  --demo                  the game plays itself headless from the build list's first scene:
                          the story levels, the checkpoint levels, an arcade run and back to
                          the garage; prints one JSON line per step of the flow (docs/demo.md)
  --scenario SCRIPT       run a scenario script headless; prints one JSON line per print,
                          expectation and scene switch (docs/scenario-runner.md)
  --headless              play the build list's first scene (or --scene NAME) without a
                          window for --seconds S, printing each scene switch
  --check-scene FILE      check a scene file against the registered component types
  --list-types            print every registered component type with its fields and
                          operations, one JSON line each
  --help                  show this text

Options:
  --scene NAME            start in this scene of the build list
  --scene-file FILE       start in this scene file (scenario mode)
  --build-list FILE       the build list (default: scenes/build_list.json)
  --save FILE             use this save file (default: an empty in-memory store)
  --empty-save            start from an empty in-memory store
  --data-dir DIR          keep the save in DIR/save.json (headless default: the user's
                          data folder)
  --seed N                random seed (default 0)
  --dt SECONDS            fixed frame time (default 0.015625, 1/64 s)
  --seconds S             how long --headless plays (default 10)
  --demo-seconds S        stop the demo after S seconds of play, its frame times added up
                          whatever the time scale (in a window that is about real time;
                          default: when it is played through)
  --coins N               the demo's starting coins (default 1500 on an empty save)
  --adverts               the demo prints every advert request too
  --keep-going            scenario mode: run on after a failed expectation

Exit codes: 0 ok, 1 an expectation failed, 2 a bad script line or command line,
3 a bad scene file or build list.
)";

// Data files are looked up from the working folder, then from the source tree the program
// was built from (so a build run from elsewhere still finds the game's scenes).
fs::path findDataFile(const fs::path& relative) {
    // The error_code overload keeps exists() from throwing: a path that can't be examined counts
    // as absent and the search goes on.
    std::error_code ec;
    if (fs::exists(relative, ec)) return relative;
#ifdef GS_SOURCE_DIR
    // GS_SOURCE_DIR comes from the build; without it the working folder is the one place searched.
    fs::path fromSource = fs::path(GS_SOURCE_DIR) / relative;
    if (fs::exists(fromSource, ec)) return fromSource;
#endif
    // Found nowhere, the path goes back unchanged, so a later error names the file as it was asked
    // for.
    return relative;
}

// The initialisers are what a run gets when an option is absent. The optional members tell "not
// given" apart from a given value, which the checks at the end of parseArgs and the fallbacks in
// main depend on.
struct Args {
    // --window and --screenshot are kept apart from this, in window and screenshotDir, because
    // they combine with a mode: --window --demo leaves "demo" here.
    std::string mode;  // "", "demo", "scenario", "headless", "check-scene", "list-types", "help"
    // Set by --scenario and --check-scene, which share it; setMode lets just one of the two be
    // chosen.
    fs::path modeFile;
    std::optional<std::string> scene;
    std::optional<fs::path> sceneFile;
    std::optional<fs::path> buildList;
    std::optional<fs::path> save;
    std::optional<fs::path> dataDir;
    bool emptySave = false;
    uint64_t seed = 0;
    double dt = 1.0 / 64;
    double seconds = 10;
    bool keepGoing = false;
    std::optional<double> demoSeconds;
    std::optional<int> coins;
    bool adverts = false;
    // Window and screenshots.
    bool window = false;
    std::optional<fs::path> screenshotDir;
    int frames = 1;
    // 0 means --every was not given, which the help text describes as the last frame only.
    int every = 0;
    bool fullscreen = false;
    bool vsync = false;
    int fps = 60;
    bool sound = true;
    bool showAdSlots = false;
};

// Accepts the text only if strtod consumes it to its end, so "12x" and "" fail, while "1e3" gives
// 1000. The isfinite test turns away "inf", "nan" and overflow such as "1e999". out is written
// even on failure, so read it only after true. The copy is there because strtod needs a terminated
// string, which a view does not promise.
bool parseNumber(std::string_view text, double& out) {
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// Returns an error message, or empty when the arguments are good.
std::string parseArgs(int argc, char** argv, Args& a) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Repeating a mode is harmless, but a second, different one is an error: --demo --headless
    // gives "choose one mode (--demo and --headless given)". An empty result means the mode was
    // accepted.
    auto setMode = [&](std::string m) -> std::string {
        if (!a.mode.empty() && a.mode != m)
            return "choose one mode (--" + a.mode + " and --" + m + " given)";
        a.mode = std::move(m);
        return {};
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view opt = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it again as an option. In "--seed --dt", "--dt" becomes the seed's value and then
        // fails as a number.
        auto value = [&](std::string_view& v) -> bool {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string_view v;
        double d = 0;
        if (opt == "--help" || opt == "-h") {
            // Set directly, not through setMode, so --demo --help shows the help. Returning here
            // leaves later arguments unread and skips the combination checks below.
            a.mode = "help";
            return {};
        } else if (opt == "--scenario" || opt == "--check-scene") {
            if (!value(v)) return std::string(opt) + " needs a file";
            // substr(2) drops the two dashes, leaving the mode name that main compares with.
            if (auto e = setMode(std::string(opt.substr(2))); !e.empty()) return e;
            a.modeFile = fs::path(v);
        } else if (opt == "--headless") {
            if (auto e = setMode("headless"); !e.empty()) return e;
        } else if (opt == "--demo") {
            if (auto e = setMode("demo"); !e.empty()) return e;
        } else if (opt == "--demo-seconds") {
            if (!value(v) || !parseNumber(v, d) || d < 0)
                return "--demo-seconds needs a number of at least 0";
            a.demoSeconds = d;
        } else if (opt == "--coins") {
            // The number is read as a double, so whole value and range are tested before the cast
            // to int: 2.5 and 2147483648 are refused, 2147483647 passes.
            if (!value(v) || !parseNumber(v, d) || d < 0 || d != std::floor(d) || d > 2147483647)
                return "--coins needs a whole number of at least 0";
            a.coins = static_cast<int>(d);
        } else if (opt == "--adverts") {
            a.adverts = true;
        } else if (opt == "--list-types") {
            if (auto e = setMode("list-types"); !e.empty()) return e;
        } else if (opt == "--scene") {
            if (!value(v)) return "--scene needs a scene name";
            a.scene = std::string(v);
        } else if (opt == "--scene-file") {
            if (!value(v)) return "--scene-file needs a file";
            a.sceneFile = fs::path(v);
        } else if (opt == "--build-list") {
            if (!value(v)) return "--build-list needs a file";
            a.buildList = fs::path(v);
        } else if (opt == "--save") {
            if (!value(v)) return "--save needs a file";
            a.save = fs::path(v);
        } else if (opt == "--data-dir") {
            if (!value(v)) return "--data-dir needs a folder";
            a.dataDir = fs::path(v);
        } else if (opt == "--empty-save") {
            a.emptySave = true;
        } else if (opt == "--seed") {
            if (!value(v) || !parseNumber(v, d) || d < 0 || d != std::floor(d))
                return "--seed needs a whole number of at least 0";
            a.seed = static_cast<uint64_t>(d);
        } else if (opt == "--dt") {
            if (!value(v) || !parseNumber(v, d) || !(d > 0 && d <= 1))
                return "--dt needs a frame time above 0 and at most 1 second";
            a.dt = d;
        } else if (opt == "--seconds") {
            if (!value(v) || !parseNumber(v, d) || d < 0)
                return "--seconds needs a number of at least 0";
            a.seconds = d;
        } else if (opt == "--keep-going") {
            a.keepGoing = true;
        } else if (opt == "--window") {
            a.window = true;
        } else if (opt == "--screenshot") {
            if (!value(v)) return "--screenshot needs a folder";
            a.screenshotDir = fs::path(v);
        } else if (opt == "--frames" || opt == "--every" || opt == "--fps") {
            // One check serves three options; the 1e7 limit keeps the cast within int. --frames 0
            // passes here and is raised to 1 in main.
            if (!value(v) || !parseNumber(v, d) || d < 0 || d != std::floor(d) || d > 1e7)
                return std::string(opt) + " needs a whole number of at least 0";
            (opt == "--frames" ? a.frames : opt == "--every" ? a.every : a.fps) = static_cast<int>(d);
        } else if (opt == "--fullscreen") {
            a.fullscreen = true;
        } else if (opt == "--vsync") {
            a.vsync = true;
        } else if (opt == "--no-sound") {
            a.sound = false;
        } else if (opt == "--show-ad-slots") {
            a.showAdSlots = true;
        } else {
            return "unknown option '" + std::string(opt) + "'";
        }
    }
    // Combinations are checked after the loop, so the order in which options were typed makes no
    // difference.
    if (a.scene && a.sceneFile) return "give --scene or --scene-file, not both";
    // Each of the three names a place for the save. saveFileFor would quietly take the first it
    // tests, so a second one is refused here.
    if ((a.save ? 1 : 0) + (a.emptySave ? 1 : 0) + (a.dataDir ? 1 : 0) > 1)
        return "give one of --save, --empty-save and --data-dir";
    // HeadlessOptions carries a scene name but no scene file, so the file would otherwise be
    // ignored.
    if (a.sceneFile && a.mode == "headless")
        return "--headless plays the build list: use --scene NAME";
    if (a.window && a.screenshotDir) return "give --window or --screenshot, not both";
    const bool visual = a.window || a.screenshotDir;
    // Of the modes, --demo goes with both and --scenario with --screenshot alone: --screenshot out
    // --scenario s passes, --window --scenario s does not.
    if (visual && !a.mode.empty() && a.mode != "demo" && !(a.screenshotDir && a.mode == "scenario"))
        return "--window and --screenshot go with --demo (and --screenshot with --scenario)";
    // With no mode, whether a window or the headless demo follows is known only once main asks for
    // a display. A scene is therefore refused in both cases; --window --scene NAME asks for the
    // window outright.
    if (!visual && (a.mode == "demo" || a.mode.empty()) && (a.scene || a.sceneFile))
        return "the demo starts at the build list's first scene: no --scene or --scene-file";
    // An empty mode is let through because it turns into the demo where there is no display.
    if ((a.demoSeconds || a.coins || a.adverts) && a.mode != "demo" && !a.mode.empty())
        return "--demo-seconds, --coins and --adverts belong to the demo";
    return {};
}

// No value means an empty in-memory store. userDefault decides what happens when no save option
// was given: true falls back to the user's own save, false to the in-memory store. --empty-save
// overrides that fallback, so --headless --empty-save leaves the user's file alone.
std::optional<fs::path> saveFileFor(const Args& a, bool userDefault) {
    if (a.save) return *a.save;
    if (a.dataDir) return *a.dataDir / "save.json";
    if (a.emptySave || !userDefault) return std::nullopt;
    return engine::defaultSavePath();
}

int checkScene(const fs::path& file) {
    // Validation checks components against the registered types, so registration has to come
    // first.
    registerAllTypes();
    engine::Engine scratch;
    std::string error;
    engine::SceneLimits limits;
    limits.modelsMustLoad = true;  // as loading would: a Model whose file fails is an error
    auto doc = engine::readSceneFile(file, error, limits);
    // Reading and validating share error, and validation is skipped when reading fails, so the
    // message printed below belongs to the step that failed.
    if (doc && engine::validateScene(scratch, *doc, error, limits)) {
        std::cout << file.string() << ": ok\n";
        return kExitOk;
    }
    std::cerr << error << "\n";
    return kExitBadScene;
}

int listTypes() {
    registerAllTypes();
    auto types = engine::TypeRegistry::global().all();
    // Sorted by name so that the listing does not depend on the order the registry returns.
    std::sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->name < b->name; });
    // Indexed by the numeric value of an operation's param, so the order must match that
    // enumeration, and a new kind needs an entry here.
    static const char* kinds[] = {"none", "int", "float", "bool", "text", "object"};
    for (const engine::TypeInfo* t : types) {
        nlohmann::json fields = nlohmann::json::array(), ops = nlohmann::json::array();
        for (const auto& f : t->fields) fields.push_back(f.name);
        std::vector<const engine::OperationInfo*> sorted;
        // The binding refers to the registry's own entry, so these pointers stay good while the
        // type is printed. Operations are sorted by name; fields keep the order the type holds
        // them in.
        for (const auto& [name, op] : t->operations) sorted.push_back(&op);
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
        for (const auto* op : sorted)
            ops.push_back({{"name", op->name},
                           {"argument", kinds[static_cast<int>(op->param)]},
                           {"routine", op->routine}});
        std::cout << dumpJson({{"type", t->name}, {"fields", fields}, {"operations", ops}}) << "\n";
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    installStopSignals();
    Args a;
    if (std::string e = parseArgs(argc, argv, a); !e.empty()) {
        std::cerr << "gearshift: " << e << "\n(gearshift --help lists the modes and options)\n";
        return kExitBadScript;
    }
    // A list named by the user is taken as given; the default alone is searched for in the source
    // tree as well.
    const fs::path buildList = a.buildList ? *a.buildList : findDataFile("scenes/build_list.json");

    if (a.mode == "help") {
        std::cout << kHelp;
        return kExitOk;
    }
    if (a.mode == "check-scene") return checkScene(a.modeFile);
    if (a.mode == "list-types") return listTypes();
    if (a.mode == "headless") {
        HeadlessOptions h;
        h.buildList = buildList;
        h.sceneName = a.scene;
        h.saveFile = saveFileFor(a, true);
        h.seconds = a.seconds;
        h.dt = a.dt;
        h.seed = a.seed;
        return runHeadless(h, std::cout, std::cerr);
    }

    // The display is asked about only when neither a mode nor a picture option was given. --demo
    // by itself does not enter here and runs headless below.
    if (a.window || a.screenshotDir || (a.mode.empty() && windowAvailable())) {
        VisualOptions v;
        v.setup.buildList = buildList;
        v.setup.sceneName = a.scene;
        // The window plays on the player's own save; pictures and the demo start from an
        // empty in-memory store unless a save is named.
        v.setup.saveFile = saveFileFor(a, !a.screenshotDir && a.mode != "demo");
        v.setup.seed = a.seed;
        v.demo = a.mode == "demo";
        v.demoSeconds = a.demoSeconds;
        // --coins wins. Otherwise a demo on a named save keeps the coins stored there, and one on
        // an empty store gets 1500. The headless demo below applies the same rule, so change both
        // together.
        if (v.demo) v.setup.coins = a.coins ? a.coins : (v.setup.saveFile ? std::nullopt : std::optional<int>(1500));
        v.fullscreen = a.fullscreen;
        v.vsync = a.vsync;
        v.frameCap = a.fps;
        v.sound = a.sound;
        v.adBanners = a.showAdSlots;
        // The window leaves here; the settings that follow, the fixed frame time and scene file
        // among them, reach screenshots alone.
        if (!a.screenshotDir) return runGameWindow(v, std::cout, std::cerr);
        v.setup.openLinks = false;
        v.screenshotDir = *a.screenshotDir;
        v.frames = std::max(1, a.frames);
        v.every = a.every;
        v.dt = a.dt;
        if (a.mode == "scenario") v.scenario = a.modeFile;
        v.sceneFile = a.sceneFile;
        return runScreenshots(v, std::cout, std::cerr);
    }

    if (a.mode == "demo" || a.mode.empty()) {
        if (a.mode.empty())
            std::cerr << "gearshift: no display here; the game plays itself headless "
                         "(gearshift --help lists the other modes)\n";
        DemoOptions d;
        d.buildList = buildList;
        // Passing false keeps the demo off the user's own save unless --save or --data-dir names a
        // file.
        d.saveFile = saveFileFor(a, false);
        d.coins = a.coins;
        if (!d.coins && !d.saveFile) d.coins = 1500;  // an empty save buys the demo's first vehicle
        d.seconds = a.demoSeconds;
        d.dt = a.dt;
        d.seed = a.seed;
        d.adverts = a.adverts;
        return runDemo(d, std::cout, std::cerr);
    }

    // Scenario is the one mode left by now.
    ScenarioOptions s;
    s.script = a.modeFile;
    s.sceneFile = a.sceneFile;
    s.sceneName = a.scene;
    std::error_code ec;
    // A default list that does not exist is left unset, so a script can do without one. A list
    // named with --build-list is passed on even if missing, so the mistake is not hidden.
    if (a.buildList || fs::exists(buildList, ec)) s.buildList = buildList;
    s.saveFile = saveFileFor(a, false);
    s.seed = a.seed;
    s.dt = a.dt;
    s.keepGoing = a.keepGoing;
    return runScenario(s, std::cout, std::cerr);
}

}  // namespace app
