/*
 * Feeds short scripts to app::runScenario and checks the exit code, the JSON lines on the output
 * stream and the messages on the error stream. The fixture puts scene and script files in a
 * directory of its own, run() carries one script through the runner, and the tests pick lines out
 * of the result with find(). ScenarioCounter gives scripts something to call whose effect shows in
 * a label, the store and the log. Other tests call the headless loop, the text readers and the
 * command list directly.
 */
#include "app/scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/headless.h"
#include "app/script.h"
#include "app/types.h"
#include "frontend/Garage.h"
#include "platform/packages/ad_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry_builder.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keeps a running total, shows it in the object's TextLabel and saves it.
struct ScenarioCounter : engine::Component {
    int total = 0;
    std::string next;  // the scene Go loads

    // Leaves one trace for each place a script can look: label, store and log. An object without a
    // TextLabel just skips the first.
    void add(int n) {
        total += n;
        if (auto* label = getComponent<engine::TextLabel>()) label->text = std::to_string(total);
        // Stores the new total, not the step, so a saved 40 followed by adding 2 and 3 to a fresh
        // counter ends as 5.
        engine::PrefsStore::SetInt("Total", total);
        engine::log::info("added " + std::to_string(n));
    }
    // A coroutine that resumes after one second of engine time: at 0.25 s a frame, the fourth
    // frame after the call. Until then label and store are untouched.
    engine::Routine addLater(int n) {
        co_await engine::WaitSeconds(1);
        add(n);
    }
    void go() { engine().loadScene(next); }
    // The delay counts from here, in the first frame, not from the load: at 0.25 s a frame, Go
    // fires at 1.25 s. An empty next keeps the counter in its scene.
    void onStart() override {
        if (!next.empty()) invoke("Go", 1.0);
    }
};

// Scripts and scene files use the names given in these strings, not those of the methods. SetUp
// calls this before each fixture test, so one process may register the type many times.
void registerCounter() {
    engine::registerType<ScenarioCounter>(engine::TypeRegistry::global(), "ScenarioCounter")
        .field("total", &ScenarioCounter::total)
        .field("next", &ScenarioCounter::next)
        .op("Add", &ScenarioCounter::add)
        .op("AddLater", &ScenarioCounter::addLater)
        .op("Go", &ScenarioCounter::go);
}

// The label and the counter share HUD because add() looks for the label on its own object. Inner
// has no active flag in the file: it reads as inactive only because Panel is.
const char* kScene = R"({"format": 1, "name": "Counting", "objects": [
  {"name": "HUD", "components": [
     {"type": "TextLabel", "fields": {"text": "0"}},
     {"type": "ScenarioCounter"}]},
  {"name": "Panel", "active": false, "children": [{"name": "Inner"}]}
]})";

struct RunResult {
    int code = 0;
    std::vector<json> lines;
    std::string err;

    // The first output line that has `key` equal to `value`.
    json find(const std::string& key, const json& value) const {
        // The key is tested first because indexing a const json object with an absent key is
        // undefined behaviour in nlohmann::json.
        for (const json& l : lines)
            if (l.contains(key) && l[key] == value) return l;
        // Becomes a null json, which tests check with is_null(). Indexing the returned temporary
        // by key gives null again, so a missing line shows up as a failed comparison.
        return nullptr;
    }
};

class ScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::registerAllTypes();
        registerCounter();
        // The process id keeps test processes running side by side apart, and the test name does
        // the same within one process.
        dir = fs::temp_directory_path() /
              ("gs_scenario_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        write("scene.json", kScene);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is written before
        // the runner opens the file. An existing file is replaced.
        std::ofstream(dir / name) << text;
    }

    // Options are taken by value because the script path is filled in here. Each call overwrites
    // test.script, the name that messages carry in front of the line number.
    RunResult run(const std::string& script, app::ScenarioOptions options = {}) {
        write("test.script", script);
        options.script = dir / "test.script";
        std::ostringstream out, err;
        RunResult r;
        r.code = app::runScenario(options, out, err);
        r.err = err.str();
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            // With exceptions off, bad text yields a discarded value: the test is marked failed
            // but reading goes on, and find() passes over the entry because contains() is false
            // for it.
            json j = json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
            r.lines.push_back(std::move(j));
        }
        return r;
    }

    // Each script is refused as a bad script, with a message that mentions the text.
    void expectRefused(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [script, mention] : cases) {
            const RunResult r = run(script);
            EXPECT_EQ(r.code, app::kExitBadScript) << script;
            EXPECT_NE(r.err.find(mention), std::string::npos) << script << " -> " << r.err;
        }
    }

    fs::path dir;
};

TEST_F(ScenarioTest, DrivesASceneAndChecksWhatItPrints) {
    // The counter goes 0, 2, 5 before the first print. AddLater 10 then needs four frames of 0.25
    // s: seconds 0.75 plays three, so the label still reads 5, and the extra frame brings 15 at
    // time 1.
    const RunResult r = run(R"(# a comment line
dt 0.25
save {"Total": 40}
load-file scene.json
call HUD ScenarioCounter.Add 2
message HUD Add 3
print text HUD
expect store Total 5
call HUD AddLater 10
seconds 0.75
expect text HUD "5"
frames 1
expect text HUD "15"
expect time 1 ±0.001
set HUD ScenarioCounter.total 100
expect field HUD ScenarioCounter.total 100
expect active Panel/Inner false
show Panel
expect active Panel/Inner true
expect object Panel {"children": ["Inner"], "active": true}
echo done
)");
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    EXPECT_EQ(r.find("event", "scene")["scene"], "Counting");
    const json printed = r.find("print", "text HUD");
    EXPECT_EQ(printed["value"], "5");
    // Comment lines count too: the script opens with one, which makes the print the seventh line.
    EXPECT_EQ(printed["line"], 7);
    EXPECT_EQ(r.find("echo", "done")["time"], 1.0);
    int passed = 0;
    for (const json& l : r.lines) passed += l.value("ok", false) ? 1 : 0;
    EXPECT_EQ(passed, 8);
}

TEST_F(ScenarioTest, FailedExpectationReportsBothValuesAndStops) {
    const std::string script =
        "load-file scene.json\ncall HUD Add 2\nexpect text HUD \"3\"\necho after\n";
    RunResult r = run(script);
    EXPECT_EQ(r.code, app::kExitExpectation);
    const json failed = r.find("ok", false);
    EXPECT_EQ(failed["expected"], "3");
    EXPECT_EQ(failed["actual"], "2");
    EXPECT_EQ(failed["line"], 3);
    EXPECT_NE(r.err.find("test.script:3: expectation failed: text HUD: expected \"3\", got \"2\""),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.find("echo", "after").is_null());

    // With keepGoing the later lines run, yet the exit code still reports the failed expectation.
    app::ScenarioOptions keepGoing;
    keepGoing.keepGoing = true;
    r = run(script, keepGoing);
    EXPECT_EQ(r.code, app::kExitExpectation);
    EXPECT_FALSE(r.find("echo", "after").is_null());
}

TEST_F(ScenarioTest, BadLinesNameTheirLineNumber) {
    struct Case {
        std::string script;
        std::string mention;
    };
    // Lines are counted from 1. Several of these scripts load no scene: type and field names are
    // judged by the registry, before the object is looked for.
    const std::vector<Case> cases = {
        {"frames 1\njump HUD\n", "test.script:2: unknown command 'jump'"},
        {"frames\n", "test.script:1: missing frame count"},
        {"frames many\n", "test.script:1: expected a whole number of frames"},
        {"load-file scene.json\npress nokey\n", "test.script:2: unknown key 'nokey'"},
        {"set HUD Nope.x 1\n", "test.script:1: unknown component type 'Nope'"},
        {"print field HUD ScenarioCounter.totl\n",
         "test.script:1: ScenarioCounter has no field 'totl'"},
        {"expect store Total {\n", "test.script:1: not a valid value"},
        {"call HUD \"Add\n", "test.script:1: unclosed quote"},
        // Found only while running: the object is not in the scene.
        {"load-file scene.json\nframes 1\nshow Nowhere\n", "test.script:3: no object at 'Nowhere'"},
        {"load-file scene.json\ncall HUD ScenarioCounter.Add\n",
         "test.script:2: the call ScenarioCounter.Add"},
        {"load Garage\n", "test.script:1: scene 'Garage' is not in the build list"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.script);
        EXPECT_EQ(r.code, app::kExitBadScript) << c.script;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.script << " -> " << r.err;
    }
    // A line that cannot be read stops the script before anything runs.
    EXPECT_TRUE(run("load-file scene.json\nframes 1\nframes x\n").lines.empty());
}

TEST_F(ScenarioTest, BadSceneExitsWithItsFileObjectAndField) {
    // The number 5 is not turned into text. It makes the scene bad, which has an exit code of its
    // own, and the script stops at the load.
    write("bad.json", R"({"format": 1, "objects": [{"name": "HUD", "components": [
        {"type": "TextLabel", "fields": {"text": 5}}]}]})");
    const RunResult r = run("load-file bad.json\necho unreachable\n");
    EXPECT_EQ(r.code, app::kExitBadScene);
    EXPECT_NE(r.err.find("bad.json: object 'HUD': field 'TextLabel.text': expected text"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.find("echo", "unreachable").is_null());
}

TEST_F(ScenarioTest, UntilWaitsForAValueOrTimesOut) {
    // AddLater changes the label after 1 s, so until is met after 4 frames of 0.25 s and the clock
    // reads 1.
    RunResult r =
        run("dt 0.25\nload-file scene.json\ncall HUD AddLater 7\nuntil text HUD \"7\" max "
            "5\nexpect time 1\n");
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    EXPECT_EQ(r.find("until", "text HUD")["frames"], 4);

    // Half a second allows only two frames, so the label still reads 0. Running out of time counts
    // as a failed expectation.
    r = run("dt 0.25\nload-file scene.json\ncall HUD AddLater 7\nuntil text HUD \"7\" max 0.5\n");
    EXPECT_EQ(r.code, app::kExitExpectation);
    EXPECT_EQ(r.find("ok", false)["actual"], "0");
}

TEST_F(ScenarioTest, ScenesByNameAndSwitchesMadeByTheGame) {
    write("two.json", R"({"format": 1, "objects": [{"name": "Second"}]})");
    write("one.json", R"({"format": 1, "objects": [{"name": "First", "components": [
        {"type": "ScenarioCounter", "fields": {"next": "Two"}}]}]})");
    write("list.json",
          R"([{"name": "One", "file": "one.json"}, {"name": "Two", "file": "two.json"}])");
    app::ScenarioOptions options;
    options.buildList = dir / "list.json";
    options.sceneName = "One";
    // Go fires at 1.25 s and the switch follows in the next frame, at 1.5 s, just inside the wait.
    // Indexes count from 0, so Two is 1, and First goes away with the old scene.
    const RunResult r =
        run("dt 0.25\nexpect scene One\nseconds 1.5\nexpect scene \"Two\"\nexpect scene-index 1\n"
            "expect exists First false\n",
            options);
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    std::vector<std::string> switches;
    for (const json& l : r.lines)
        if (l.value("event", "") == "scene") switches.push_back(l["scene"]);
    EXPECT_EQ(switches, (std::vector<std::string>{"One", "Two"}));

    options.sceneName = "Three";
    const RunResult missing = run("frames 1\n", options);
    EXPECT_EQ(missing.code, app::kExitBadScript);
    EXPECT_NE(missing.err.find("scene 'Three' is not in the build list"), std::string::npos)
        << missing.err;
}

TEST_F(ScenarioTest, HeadlessPlaysTheBuildListAndReportsSwitches) {
    write("two.json", R"({"format": 1, "objects": [{"name": "Second"}]})");
    write("one.json", R"({"format": 1, "objects": [{"name": "First", "components": [
        {"type": "ScenarioCounter", "fields": {"next": "Two"}}]}]})");
    write("list.json",
          R"([{"name": "One", "file": "one.json"}, {"name": "Two", "file": "two.json"}])");
    app::HeadlessOptions options;
    options.buildList = dir / "list.json";
    // Two seconds at 0.25 s make eight frames, hence frame 8 in the end line.
    options.seconds = 2;
    options.dt = 0.25;
    std::ostringstream out, err;
    EXPECT_EQ(app::runHeadless(options, out, err), app::kExitOk) << err.str();
    // Go fires at 1.25 s, in frame 5; the switch happens at the start of frame 6, whose line
    // is written when that frame ends.
    EXPECT_EQ(out.str(),
              "{\"frame\":0,\"time\":0.0,\"event\":\"scene\",\"scene\":\"One\"}\n"
              "{\"frame\":6,\"time\":1.5,\"event\":\"scene\",\"scene\":\"Two\"}\n"
              "{\"frame\":8,\"time\":2.0,\"event\":\"end\",\"scene\":\"Two\"}\n");

    write("two.json",
          R"({"format": 1, "objects": [{"name": "Second", "components": [{"type": "Nope"}]}]})");
    std::ostringstream out2, err2;
    engine::log::Capture quiet;
    EXPECT_EQ(app::runHeadless(options, out2, err2), app::kExitBadScene);
    EXPECT_NE(err2.str().find("two.json: object 'Second': field 'components[0].type'"),
              std::string::npos)
        << err2.str();
}

TEST_F(ScenarioTest, ExactAndNegatedExpectations) {
    struct Case {
        const char* line;
        bool holds;
    };
    // By default only what is named has to match: other keys may be present, and log text may be
    // part of a line. With exactly, nothing may be left over, though a tolerance still applies:
    // 5.001 against 5 is off by 0.001, within 0.01. The store holds Total after the Add, so {}
    // exactly fails and its negation holds.
    const Case cases[] = {
        {"expect store {}", true},  // names no key: any store
        {"expect store {} exactly", false},
        {"expect store {\"Total\": 5} exactly", true},
        {"expect store {\"Total\": 5, \"Other\": 1} exactly", false},
        {"expect no store {} exactly", true},
        {"expect object HUD {\"name\": \"HUD\"}", true},
        {"expect object HUD {\"name\": \"HUD\"} exactly", false},
        {"expect text HUD \"5\" exactly", true},
        {"expect field HUD ScenarioCounter.total 5.001 exactly \xC2\xB1 0.01", true},
        {"expect log \"added\"", true},
        {"expect no log \"added\"", false},
        {"expect no log \"nothing like this\"", true},
        {"expect log \"added 5\" exactly", true},
        {"expect log \"added\" exactly", false},
        {"expect no text HUD \"5\"", false},
    };
    for (const Case& c : cases) {
        const RunResult r =
            run(std::string("load-file scene.json\ncall HUD Add 5\n") + c.line + "\n");
        EXPECT_EQ(r.code, c.holds ? app::kExitOk : app::kExitExpectation) << c.line << r.err;
    }
}

TEST_F(ScenarioTest, StepsThatWouldNeverEndAreRefusedWithTheirReason) {
    // The limits work together: 100 s is far below the longest wait, but at 0.000001 s a frame it
    // means 100000000 frames, ten times the 10000000 allowed. That frame time is itself the
    // smallest accepted, so those lines fail on the count, not on dt.
    expectRefused({
        {"hold space 1e300\n", "one step waits at most 1000000 s (seconds 1e+300)"},
        {"seconds 1e300\n", "one step waits at most 1000000 s"},
        {"until time 5 max 1e300\n", "one step waits at most 1000000 s (max 1e+300)"},
        {"frames 1e9\n", "one step runs at most 10000000 frames"},
        {"dt 1e-300\nseconds 1\n", "the frame time must be at least 0.000001 s"},
        {"dt 0.000001\nseconds 100\n", "seconds 100 s at a frame time of 1e-06 s takes 1e+08 frames"},
        {"dt 0.000001\nuntil time 5 max 100\n", "max 100 s at a frame time of 1e-06 s"},
    });
}

TEST_F(ScenarioTest, ProcessWideValuesStartFreshAndStateIsReadOnly) {
    Garage::_index = 4;  // left by an earlier run in this process
    // Reading 0 rather than 4 shows that a run resets such values before its first step.
    RunResult r = run("expect global Garage._index 0\nset Garage._index 2\nprint global Garage._index\n");
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    EXPECT_EQ(r.find("print", "global Garage._index")["value"], 2);
    // The script's set writes to a static that outlives the run, so it is put back for later
    // tests.
    Garage::_index = 0;
    // Fields and run-time state have separate words: totalTime is state, so set and print field
    // refuse it, while timer is a field and print state refuses it.
    expectRefused({
        {"print global Garage.index\n", "unknown global 'Garage.index' (Garage._index,"},
        {"set Garage._index 1.5\n", "Garage._index holds a whole number"},
        {"set Canvas/Clock Timmmer.totalTime 3\n", "Timmmer.totalTime is run-time state"},
        {"print field Clock Timmmer.totalTime\n", "is run-time state: use state"},
        {"print state Clock Timmmer.timer\n", "(it is a field: use field)"},
        {"device toaster\n", "unknown device 'toaster'"},
        {"place Car 1 2 3\n", "place takes a position [x, y, z]"},
        {"place Car [1, 2] 3\n", "the position is [x, y, z]"},
        {"place Car [1, 2, 3] [90, 0]\n", "the rotation is [x, y, z]"},
    });
}

TEST_F(ScenarioTest, AdvertLinesSayWhenTheRecordDroppedRequests) {
    AdService::reset();
    // Requests made by the game before the line that prints them: more than the record keeps.
    write("ads.json", R"({"format": 1, "objects": [{"name": "Panel", "active": false,
        "components": [{"type": "GameAds"}]}]})");
    std::string script = "load-file ads.json\n";
    // Panel starts inactive, so each show and hide is a real change. 5200 rounds of two requests
    // make 10400, and those beyond kMaxRequests count as dropped.
    for (int i = 0; i < 5200; ++i) script += "show Panel\nhide Panel\n";  // 2 requests each
    script += "print adverts\nexpect adverts [\"HideAllBanners\"]\n";
    const RunResult r = run(script);
    // Expecting a single request fails on purpose: the print line and the failed expect line must
    // both carry the dropped count.
    EXPECT_EQ(r.code, app::kExitExpectation);
    const json printed = r.find("print", "adverts");
    EXPECT_EQ(printed["value"].size(), AdService::kMaxRequests);
    EXPECT_EQ(printed.value("dropped", 0u), 10400 - AdService::kMaxRequests);
    EXPECT_EQ(r.find("expect", "adverts").value("dropped", 0u), 10400 - AdService::kMaxRequests);
}

// The tables of steps in docs/scenario-runner.md ("| step | |") name every command the runner
// takes, and no other: each step's backquoted forms start with the command.
TEST(ScenarioCommands, AreTheOnesTheRunnerPageLists) {
    std::ifstream page(fs::path(GS_SOURCE_DIR) / "docs/scenario-runner.md");
    ASSERT_TRUE(page) << "no docs/scenario-runner.md";
    std::set<std::string> documented;
    bool inSteps = false;
    for (std::string line; std::getline(page, line);) {
        // A table starts at its step header and ends at the first line without a leading bar, so
        // the page's other tables are ignored.
        if (line.rfind("| step |", 0) == 0) inSteps = true;
        else if (line.rfind("|", 0) != 0) inSteps = false;
        if (!inSteps || line.rfind("| `", 0) != 0) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        // A cell may hold several forms, each in its own pair of backquotes. A form like "frames
        // N" gives "frames"; one without a space is taken whole, since find() then returns npos.
        for (size_t open = cell.find('`'); open != std::string::npos;) {
            const size_t close = cell.find('`', open + 1);
            const std::string form = cell.substr(open + 1, close - open - 1);
            documented.insert(form.substr(0, form.find(' ')));
            open = cell.find('`', close + 1);
        }
    }
    const std::vector<std::string> names = app::scenarioCommands();
    const std::set<std::string> commands(names.begin(), names.end());
    EXPECT_EQ(commands.size(), names.size()) << "a command is in the table twice";
    EXPECT_EQ(documented, commands);
}

TEST_F(ScenarioTest, DocumentedExampleRuns) {
    app::ScenarioOptions options;
    options.script = fs::path(GS_SOURCE_DIR) / "docs/examples/hello.script";
    std::ostringstream out, err;
    EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
}

TEST(ScriptReading, ValuesTolerancesAndMatching) {
    // Arguments: bare words, quoted text with spaces, the rest of a line.
    app::LineReader r(R"(  call "Canvas/Main Menu" Garage.Buy {"object": "Car"} )");
    EXPECT_EQ(r.word("command"), "call");
    EXPECT_EQ(r.word("path"), "Canvas/Main Menu");
    EXPECT_EQ(r.word("op"), "Garage.Buy");
    EXPECT_EQ(r.rest(), R"({"object": "Car"})");
    EXPECT_TRUE(r.atEnd());

    // A bare word becomes text and a number stays a number. Blank input is no value at all, but a
    // list that never closes throws instead of falling back to text.
    EXPECT_EQ(*app::parseValue("Garage"), json("Garage"));
    EXPECT_EQ(*app::parseValue("-3"), json(-3));
    EXPECT_FALSE(app::parseValue("  "));
    EXPECT_THROW(app::parseValue("[1, 2"), app::ScriptError);

    std::string text = "5.5 \xC2\xB1 0.02";
    // takeTolerance and takeMax cut what they find from the string they are given, with the space
    // before it, leaving the part that is still to be read.
    EXPECT_EQ(app::takeTolerance(text), 0.02);
    EXPECT_EQ(text, "5.5");
    // The literal is in two pieces because a hex escape takes in every hex digit after it: joined
    // up, \xB1 would swallow the 0 of 0.5.
    text =
        "\"score \xC2\xB1"
        "0.5\"";  // inside the text: not a tolerance
    EXPECT_FALSE(app::takeTolerance(text));
    text = "text HUD \"7\" max 3";
    EXPECT_EQ(app::takeMax(text), 3.0);
    EXPECT_EQ(text, "text HUD \"7\"");

    struct Case {
        const char* expected;
        const char* actual;
        std::optional<double> tol;
        bool match;
    };
    // Expected objects may leave out keys, but lists need the same length. A tolerance applies to
    // each element: 0.001 and 0.005 both fit in 0.01. 5.52 lies at the limit of 0.02 and passes,
    // 5.53 does not. A number does not match a boolean, and text is compared with case.
    const Case cases[] = {
        {"1500", "1500", {}, true},
        {"0.1", "0.10000000149011612", {}, true},  // a float printed as a double
        {"5.5", "5.52", 0.02, true},
        {"5.5", "5.53", 0.02, false},
        {"1", "true", {}, false},
        {R"({"active": true})", R"({"active": true, "name": "Car"})", {}, true},
        {R"({"active": true, "tag": "x"})", R"({"active": true})", {}, false},
        {"[0, 2, 0]", "[0.001, 1.995, 0]", 0.01, true},
        {"[1, 2]", "[1, 2, 3]", {}, false},
        {R"("Garage")", R"("garage")", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::matches(json::parse(c.expected), json::parse(c.actual), c.tol), c.match)
            << c.expected << " vs " << c.actual;
}

}  // namespace
