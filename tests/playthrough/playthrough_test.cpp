// The whole game played headless by the demo director from an empty save and 1500 coins:
// boot, the garage (page to a vehicle, buy it, mode 1), the main menu to level index 0, the
// five story levels one after the other through their intros, walks, drives and "next", to
// "Loading 1"; back in the garage mode 2 and the three checkpoint levels; then the arcade
// from the garage: a run with turns and pick-ups up to the game over, and back to the garage.
// The run is played once and watched frame by frame; each test reads one side of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/scenario.h"
#include "app/types.h"
#include "arcade/LaneGameController.h"
#include "bench/demo_run.h"
#include "demo/DemoDirector.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "support/fresh_session.h"

using engine::PrefsStore;
using engine::SceneObject;

namespace {

namespace fs = std::filesystem;

// One long run is played on demand and copied into a plain record of events, levels, scores, log
// lines and saved keys, and the Playthrough tests only read that record. It is filled from two
// sides: the director's events mark when a level or the arcade starts and ends, and between them
// the scene is sampled after each frame. The DemoMode tests do not use the record: they run the
// app's demo entry point, or build small engines of their own to bring about a stuck level and
// covered buttons. The step of 1/64 s is exact in binary, so summing frames adds no rounding
// error.
constexpr double kDt = 1.0 / 64;
constexpr int kStartingCoins = 1500;
constexpr double kRunLimit = 900;  // s of real time; the whole run takes about 320

// Builds on the source directory fixed at compile time, so the scenes and documents are found
// whatever directory the tests are started from.
fs::path source(const std::string& relative) {
    return fs::path(GS_SOURCE_DIR) / relative;
}

// The game's types in the test's session (which starts as the app does), its random seeded as
// the demo seeds it.
void freshProcess() {
    // The types have to be registered before any scene file is loaded, and the fixed seed is what
    // lets exact turns, events and totals be expected further down.
    app::registerAllTypes(testsupport::session().types());
    testsupport::session().seedRandom(0);
}

// One campaign level as it was seen being played.
struct Level {
    // The defaulted comparison covers all the fields, and the expected rows of the story test fill
    // them by position. A field added or moved here therefore shifts the meaning of those rows.
    int mode = 0, level = 0;
    bool introSkipped = false;  // level index 0: its intro went before its clip's end
    bool walked = false;        // the on-foot character was shown
    std::string drove;          // the vehicle driven last
    // The value -1 stands for "not counted": it stays in mode 1 levels, and is also what a missing
    // checkpoint group gives. It differs from 0, which means that the group is there and empty.
    int checkpoints = -1;       // mode 2: at the start, and left when the way on showed
    int checkpointsLeft = -1;
    std::string wayOn;  // what shows when the level is over
    std::string bonus;  // the level-complete panel's bonus line
    int reward = 0;
    int saved = 0;  // the level's finished key
    friend bool operator==(const Level&, const Level&) = default;
};

// Used by the test library to print a level when a comparison fails, and by the trace in the
// checkpoint test. It has to stay in the same namespace as the type to be found there.
std::ostream& operator<<(std::ostream& os, const Level& l) {
    return os << "\n  {mode " << l.mode << ", level " << l.level << ", intro skipped "
              << l.introSkipped << ", walked " << l.walked << ", " << l.drove << ", checkpoints "
              << l.checkpoints << "/" << l.checkpointsLeft << ", " << l.wayOn << ", bonus '"
              << l.bonus << "', +" << l.reward << ", key " << l.saved << "}";
}

struct Journal {
    // Everything here is a copy of plain values, with no pointer into the engine, so the record
    // can be read long after the engine that produced it is gone.
    std::vector<DemoEvent> events;
    std::vector<std::string> loads;  // the engine's scene switches
    std::vector<Level> levels;
    std::vector<AdRequest> adverts;
    std::vector<std::string> problems;  // warning and error lines
    std::map<std::string, int> store;   // at the end
    std::vector<int> arcadeScores;      // the score each time it changed
    std::string gameOverScore, gameOverBest;
    bool finished = false, stuck = false;
    double seconds = 0;
};

// Plays the game once and watches it.
Journal play() {
    // The session is prepared and the coins are stored before the engine exists, so the first
    // scene already sees them.
    freshProcess();
    PrefsStore::SetInt("TotalCash", kStartingCoins);
    Journal j;
    // Declared outside the engine's block so that it outlives the engine: lines logged while the
    // engine is torn down are collected as well.
    engine::log::Capture logs;
    {
        engine::Engine e;
        auto& director = e.service<DemoDirector>();
        // Points into the vector of levels, and growing the vector may move its elements. It stays
        // valid because the only place that adds a level also reassigns this pointer. Null means
        // that no level is being watched.
        Level* level = nullptr;
        engine::Ref<Gamemanager> gm;
        engine::Ref<LaneRun::LaneGameController> road;
        double levelStart = 0;
        auto checkpointsOf = [&](const Level& l) {
            // Counts the checkpoints still in the scene as children of the group; level 0, for
            // example, reads "LevelsM2/M2Level0/CheckPoints". Without that object the answer is -1
            // rather than 0, so a wrong path cannot pass for a level with every checkpoint taken.
            SceneObject* cps =
                e.findPath("LevelsM2/M2Level" + std::to_string(l.level) + "/CheckPoints");
            return cps ? static_cast<int>(cps->childCount()) : -1;
        };
        // Set before the demo is started, so that events sent during the start would reach it too.
        // The values it reads from the scene must be taken at the event itself, because the next
        // scene switch replaces the objects.
        director.onEvent = [&](const DemoEvent& ev) {
            if (ev.kind == "level-start") {
                level = &j.levels.emplace_back();
                level->mode = static_cast<int>(ev.number("mode"));
                level->level = static_cast<int>(ev.number("level"));
                // Looked up again at each level start, since every level comes with its own load
                // of the scene. The manager must already exist when the event is sent: the result
                // of the search is used without a check.
                gm = e.findComponent<Gamemanager>()->ref<Gamemanager>();
                levelStart = e.time().time;
                if (level->mode == 2) level->checkpoints = checkpointsOf(*level);
            } else if (ev.kind == "level-finish" && level) {
                // Reward and saved key come from the event, while the way on and the bonus come
                // from what the scene shows at that moment.
                level->reward = static_cast<int>(ev.number("reward"));
                level->saved = static_cast<int>(ev.number("saved"));
                // The first panel decides: if it is showing, its name is recorded, otherwise the
                // name of the first move button. That is how level index 1 gets "MoveOn" and the
                // others "LevelComplete".
                level->wayOn = gm->panels[0]->activeInHierarchy() ? gm->panels[0]->name()
                                                                  : gm->move_btn[0]->name();
                // The question mark separates a missing label from a label with an empty text,
                // which is the normal case for levels without a bonus.
                level->bonus = gm->coins ? gm->coins->text : "?";
                if (level->mode == 2) level->checkpointsLeft = checkpointsOf(*level);
                // Ends the frame-by-frame sampling for this level. Without it, vehicles seen
                // between the finish and the next start would still be written into the finished
                // level.
                level = nullptr;
            } else if (ev.kind == "arcade-start") {
                // Kept beyond this event so that the loop below can follow the score frame by
                // frame.
                road = e.findComponent<LaneRun::LaneGameController>()
                           ->ref<LaneRun::LaneGameController>();
            } else if (ev.kind == "game-over") {
                // The texts are read from the game-over panel's labels, not from the event, so the
                // arcade test can compare what the player sees with what the director reported.
                j.gameOverScore = e.findPath("Canvas/GameOver/Base/TextScore")
                                      ->getComponent<engine::TextLabel>()
                                      ->text;
                j.gameOverBest = e.findPath("Canvas/GameOver/Base/TextHighScore")
                                     ->getComponent<engine::TextLabel>()
                                     ->text;
            }
        };
        // A fatal assertion cannot be used in a function that returns a value, so a failed start
        // is recorded against whichever test asked for the journal first, and the function goes
        // on.
        EXPECT_TRUE(benchdemo::startDemo(e));

        // Ends when the director stops for whatever reason, or at the time limit. In the latter
        // case the record is left with its finished flag false, and the first test reports it.
        while (director.running() && e.time().realTime < kRunLimit) {
            e.frame(kDt);
            if (level && gm) {
                // Only the first story level is judged. On the first frame its intro is no longer
                // showing, the time since the level start decides: gone after 2 s counts as
                // skipped, since 2 < 8; gone after 9 s does not, and later frames cannot change
                // that because the elapsed time only grows.
                const SceneObject* intro = gm->cutScene.empty() ? nullptr : gm->cutScene[0].get();
                if (level->mode == 1 && level->level == 0 && intro && !intro->activeInHierarchy() &&
                    !level->introSkipped && !level->walked)
                    level->introSkipped =
                        e.time().time - levelStart < 8;  // the intro clip's length
                // Comes after the intro check on purpose: the character may appear in the very
                // frame the intro goes, and setting this first would keep that frame from being
                // judged.
                if (gm->third_person && gm->third_person->activeInHierarchy()) level->walked = true;
                // Overwritten on each frame, so the last vehicle driven wins. Being visible is not
                // enough, as a parked car is visible too; its controller must also be enabled. An
                // active vehicle in this list has to carry that controller.
                for (const auto& v : gm->player)
                    if (v && v->activeInHierarchy() &&
                        v->getComponent<VehicleController>()->enabled())
                        level->drove = v->name();
            }
            // The first sample is always stored, even a score of 0, and after that only a change.
            // Scores 0, 0, 5, 5, 10 would be kept as 0, 5, 10. Two pick-ups within one frame would
            // make a single entry.
            if (road && (j.arcadeScores.empty() || j.arcadeScores.back() != road->score))
                j.arcadeScores.push_back(road->score);
        }
        // Last chance to read the director and the load history: both belong to the engine, which
        // ends with this block.
        j.events = director.events();
        j.finished = director.finished();
        j.stuck = director.stuck();
        j.seconds = e.time().time;
        for (const auto& l : e.loadHistory()) j.loads.push_back(l.name);
    }
    // Anything that is not plain information counts as a problem, so a single new warning anywhere
    // in the run fails the first test.
    for (const auto& l : logs.lines())
        if (l.level != engine::log::Level::Info) j.problems.push_back(l.text);
    // Asked for without an engine, after the run is over. All kinds of request are kept here; the
    // advert test picks out the interstitials.
    j.adverts = AdService::requests();
    // The default of -1 tells a key that was never written from one saved as 0. The tests look
    // keys up with a throwing access, so a key they need must be listed here.
    for (const char* key : {"TotalCash", "Vehicle0", "Vehicle1", "Vehicle2", "Level0", "Level1",
                            "Level2", "Level3", "Level4", "LevelM20", "LevelM21", "LevelM22",
                            "CS_Road_HighScore", "Money", "FreeDriveBest"})
        j.store[key] = PrefsStore::GetInt(key, -1);
    return j;
}

// The run is played at the first call and kept for the rest of the process. Any test can therefore
// be run alone or in any order, and the long run is paid for once. The reference is const because
// the tests share the one record.
const Journal& journal() {
    static const Journal j = play();
    return j;
}

// The director's events in a player's words, one line each.
std::vector<std::string> told(const std::vector<DemoEvent>& events) {
    // Only chosen values go into the lines. Times, speeds and scores are left out, which keeps the
    // expected list exact without tying it to timing. Kinds with no branch of their own, such as
    // "done", are given as the bare word.
    std::vector<std::string> out;
    for (const DemoEvent& ev : events) {
        // Event numbers are floating point; cutting them to whole numbers gives "500" and not
        // "500.000000".
        auto n = [&](const char* name) {
            return std::to_string(static_cast<long long>(ev.number(name)));
        };
        std::string line = ev.kind;
        if (ev.kind == "scene")
            line += " " + ev.text("scene");
        else if (ev.kind == "purchase")
            line += " vehicle " + n("vehicle") + " for " + n("price") + ", " + n("coins") + " left";
        else if (ev.kind == "mode")
            line += " " + n("mode");
        else if (ev.kind == "level-start")
            line += " mode " + n("mode") + " level " + n("level") + " with " + n("coins");
        else if (ev.kind == "level-finish")
            line +=
                " +" + n("reward") + " = " + n("coins") + ", " + ev.text("key") + " " + n("saved");
        else if (ev.kind == "arcade-start")
            line += " " + ev.text("car");
        else if (ev.kind == "game-over")
            line += " after " + n("turns") + " turns";
        else if (ev.kind == "drive-end")
            line += std::string(ev.number("shiftedUp") == 1 ? " shifted up" : "") +
                    (ev.number("shiftedDown") == 1 ? ", shifted down" : "") +
                    (ev.number("drifted") == 1 ? ", drift banked" : "");
        out.push_back(line);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(Playthrough, PlaysTheWholeGameFromBootToTheArcadeAndBackToTheGarage) {
    const Journal& j = journal();
    // Checked first and fatally, because every later comparison would only repeat the same
    // failure. The text is built only when the check fails: it lists the run so far, then the
    // seconds given by the last event.
    ASSERT_FALSE(j.stuck) << [&] {
        std::string s;
        for (auto& l : told(j.events)) s += l + "\n";
        return s;
    }() << j.events.back().number("seconds");
    EXPECT_TRUE(j.finished);
    // The coins can be followed line by line: 1500 - 1000 leaves 500, the first level brings 2000,
    // four more story levels 4000, and three checkpoint levels 5500.
    const Strings expected = {"scene Boot",
                              "scene Garage",
                              "purchase vehicle 1 for 1000, 500 left",
                              "mode 1",
                              "scene MainMenu",
                              "scene SampleScene",
                              "level-start mode 1 level 0 with 500",
                              "level-finish +1500 = 2000, Level0 1",
                              "scene SampleScene",
                              "level-start mode 1 level 1 with 2000",
                              "level-finish +500 = 2500, Level1 1",
                              "scene SampleScene",
                              "level-start mode 1 level 2 with 2500",
                              "level-finish +500 = 3000, Level2 1",
                              "scene SampleScene",
                              "level-start mode 1 level 3 with 3000",
                              "level-finish +500 = 3500, Level3 1",
                              "scene SampleScene",
                              "level-start mode 1 level 4 with 3500",
                              "level-finish +500 = 4000, Level4 1",
                              "scene Loading 1",
                              "scene Garage",
                              "mode 2",
                              "scene MainMenu",
                              "scene SampleScene",
                              "level-start mode 2 level 0 with 4000",
                              "level-finish +500 = 4500, LevelM20 1",
                              "scene SampleScene",
                              "level-start mode 2 level 1 with 4500",
                              "level-finish +500 = 5000, LevelM21 1",
                              "scene SampleScene",
                              "level-start mode 2 level 2 with 5000",
                              "level-finish +500 = 5500, LevelM22 1",
                              "scene Loading 1",
                              "scene Garage",
                              "scene CS_StartMenu",
                              "scene CS_Road",
                              "arcade-start Car0",
                              "game-over after 6 turns",
                              "scene CS_StartMenu",
                              "scene Garage",
                              "scene FreeDrive",
                              "drive-start",
                              "drive-end shifted up, shifted down, drift banked",
                              "scene Mainmanu",
                              "done"};
    EXPECT_EQ(told(j.events), expected);

    // Every switch the director reported is one the engine made, and nothing else happened.
    Strings scenes;
    // The director's scene events are compared with the engine's own load history, including order
    // and repeats, so a scene loaded twice or behind the director's back shows up as a difference.
    for (const DemoEvent& ev : j.events)
        if (ev.kind == "scene") scenes.push_back(ev.text("scene"));
    EXPECT_EQ(j.loads, scenes);
    EXPECT_EQ(j.problems, Strings{});

    // Comes to 1500 - 1000 + 1500 + 2000 + 1500 = 5500, the same as after the last checkpoint
    // level. The arcade and the test drive must thus leave this total alone; the arcade's earnings
    // have a key of their own.
    EXPECT_EQ(j.store.at("TotalCash"), kStartingCoins - 1000 + 1500 + 4 * 500 + 3 * 500);
    EXPECT_EQ(j.store.at("Vehicle1"), 1);
    EXPECT_EQ(j.store.at("Vehicle2"), -1) << "only the vehicle played with is bought";
}

TEST(Playthrough, StoryLevelsAreWalkedAndDrivenToTheirPanels) {
    const Journal& j = journal();
    // Fatal, since the copy below would otherwise read past the end of the list.
    ASSERT_GE(j.levels.size(), 5u);
    const std::vector<Level> story(j.levels.begin(), j.levels.begin() + 5);
    // Level index 1 brings its own van and ends on its finish scene's way on; index 0 pays
    // its bonus on top of the reward.
    const std::vector<Level> expected = {
        {1, 0, true, true, "Vehicle1", -1, -1, "LevelComplete", "1000$", 1500, 1},
        {1, 1, false, false, "Vehicle5", -1, -1, "MoveOn", "", 500, 1},
        {1, 2, false, true, "Vehicle1", -1, -1, "LevelComplete", "", 500, 1},
        {1, 3, false, true, "Vehicle1", -1, -1, "LevelComplete", "", 500, 1},
        {1, 4, false, false, "Vehicle1", -1, -1, "LevelComplete", "", 500, 1},
    };
    // The first row's 1500 is the usual 500 plus the 1000 shown on the bonus line. The two -1
    // values show that no checkpoints are counted in mode 1.
    EXPECT_EQ(story, expected);
    // The rows above hold what the finish event reported; this looks at the store after the whole
    // run, so it also shows that nothing later cleared the keys.
    for (int n = 0; n < 5; ++n) EXPECT_EQ(j.store.at("Level" + std::to_string(n)), 1) << n;
}

TEST(Playthrough, CheckpointLevelsAreDrivenThroughEveryCheckpoint) {
    const Journal& j = journal();
    // Five story levels and three checkpoint levels. An exact count is needed because the loop
    // takes indices 5 to 7 to be the checkpoint levels 0 to 2.
    ASSERT_EQ(j.levels.size(), 8u);
    for (size_t m = 5; m < 8; ++m) {
        const Level& l = j.levels[m];
        SCOPED_TRACE(l);
        EXPECT_EQ(l.mode, 2);
        EXPECT_EQ(l.level, static_cast<int>(m - 5));
        // Rules out both an empty group and the -1 of a missing one; without it, a count of 0 at
        // the end would prove nothing.
        EXPECT_GT(l.checkpoints, 0);
        EXPECT_EQ(l.checkpointsLeft, 0) << "a checkpoint was missed";
        EXPECT_EQ(l.wayOn, "LevelComplete");
        EXPECT_EQ(l.reward, 500);
        EXPECT_EQ(l.saved, 1);
        EXPECT_FALSE(l.walked);
        EXPECT_EQ(l.drove, "Vehicle1");
    }
}

TEST(Playthrough, ArcadeRunTurnsPicksUpAndSavesTheBestScore) {
    const Journal& j = journal();
    const auto over = std::find_if(j.events.begin(), j.events.end(),
                                   [](const DemoEvent& e) { return e.kind == "game-over"; });
    // Must be fatal, as the iterator is read on the next line.
    ASSERT_NE(over, j.events.end());
    const int score = static_cast<int>(over->number("score"));
    EXPECT_EQ(over->number("turns"), 6);
    // The score as it changed: from 0, one step per pick-up; the start straight holds three
    // and every straight after a corner at least one.
    ASSERT_FALSE(j.arcadeScores.empty());
    EXPECT_EQ(j.arcadeScores.front(), 0);
    // At least ten entries: the starting 0, three pick-ups on the start straight and one after
    // each of the six corners.
    EXPECT_GE(j.arcadeScores.size(), 1u + 3u + 6u);
    // Neighbouring entries already differ by the way they were recorded, so being sorted means
    // that the score rose at each change and never fell.
    EXPECT_TRUE(std::is_sorted(j.arcadeScores.begin(), j.arcadeScores.end()));
    EXPECT_EQ(j.arcadeScores.back(), score);
    EXPECT_EQ(j.gameOverScore, "SCORE " + std::to_string(score));
    EXPECT_EQ(j.gameOverBest, "HIGH SCORE " + std::to_string(score));
    // The save was empty before this run, so its score is the best by definition, and the event,
    // the panel and the stored key must all agree on it.
    EXPECT_EQ(over->number("best"), score);
    EXPECT_EQ(j.store.at("CS_Road_HighScore"), score);
    EXPECT_EQ(j.store.at("Money"), score) << "the arcade's money starts at 0";
}

TEST(Playthrough, TestDriveShiftsBothWaysBanksADriftAndLeavesByThePausePanel) {
    const Journal& j = journal();
    const auto end = std::find_if(j.events.begin(), j.events.end(),
                                  [](const DemoEvent& e) { return e.kind == "drive-end"; });
    // Stops here if the run never reached the end of the drive; the checks below read the event.
    ASSERT_NE(end, j.events.end());
    EXPECT_GE(end->number("laps"), 1);
    EXPECT_EQ(end->number("shiftedUp"), 1);
    EXPECT_EQ(end->number("shiftedDown"), 1);
    EXPECT_EQ(end->number("drifted"), 1) << "no drift was scored";
    EXPECT_EQ(end->number("bestSaved"), 1) << "a first drive's total is the best";
    EXPECT_GT(j.store.at("FreeDriveBest"), 0);
}

// Which scene asked for the full-screen adverts: the boot, each level choice in the main
// menu, every finished level and the way into the arcade; none elsewhere.
TEST(Playthrough, InterstitialsComeAtTheirStepsOfTheFlow) {
    const Journal& j = journal();
    struct Visit {
        double from;
        std::string scene;
    };
    // Each scene event opens a visit that lasts until the next one. Repeated scenes stay separate
    // entries, so each of the eight level loads is counted by itself.
    std::vector<Visit> visits;
    for (const DemoEvent& ev : j.events)
        if (ev.kind == "scene") visits.push_back({ev.time, ev.text("scene")});
    Strings counted;
    for (size_t v = 0; v < visits.size(); ++v) {
        // The last visit has no successor and gets an end far beyond any run. The interval
        // includes its start and excludes its end, so a request made at the exact moment of a
        // switch belongs to the new scene and is counted once.
        const double to = v + 1 < visits.size() ? visits[v + 1].from : 1e30;
        const auto n = std::count_if(j.adverts.begin(), j.adverts.end(), [&](const AdRequest& r) {
            return r.operation == "ShowInterstitial" && r.time >= visits[v].from && r.time < to;
        });
        counted.push_back(visits[v].scene + " " + std::to_string(n));
    }
    // Only the third of the four garage visits has a request, the one that leads to the arcade;
    // the last garage visit, before the test drive, has none.
    const Strings expected = {"Boot 1",         "Garage 0",      "MainMenu 1",     "SampleScene 1",
                              "SampleScene 1",  "SampleScene 1", "SampleScene 1",  "SampleScene 1",
                              "Loading 1 0",    "Garage 0",      "MainMenu 1",     "SampleScene 1",
                              "SampleScene 1",  "SampleScene 1", "Loading 1 0",    "Garage 1",
                              "CS_StartMenu 0", "CS_Road 0",     "CS_StartMenu 0", "Garage 0",
                              "FreeDrive 0",    "Mainmanu 0"};
    EXPECT_EQ(counted, expected);
}

}  // namespace

// The app's demo mode prints the run documented in docs/demo.md, line for line but for the
// frames and times; with a time limit it stops early with the same lines so far.
TEST(DemoMode, PrintsTheDocumentedRunAndStopsAtItsTimeLimit) {
    using nlohmann::json;
    // Frame and time are dropped from both the documented and the printed lines; every other field
    // must match. A line that is not valid JSON throws and so fails the test.
    auto events = [](std::istream& in) {
        std::vector<json> out;
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line);
            j.erase("frame");
            j.erase("time");
            out.push_back(j);
        }
        return out;
    };
    std::ifstream file(source("docs/examples/demo.jsonl"));
    ASSERT_TRUE(file) << "docs/examples/demo.jsonl";
    const std::vector<json> documented = events(file);
    // Keeps an empty or cut-off document from making the comparisons below meaningless.
    ASSERT_GT(documented.size(), 2u);

    struct Case {
        std::optional<double> seconds;
        bool played;
    };
    // No time limit plays the whole run; 20 s falls well short of it, so its closing line must say
    // that the game was not played to the end.
    for (const Case& c : {Case{std::nullopt, true}, Case{20.0, false}}) {
        SCOPED_TRACE(c.seconds ? "for 20 s" : "to the end");
        app::DemoOptions options;
        options.buildList = source("scenes/build_list.json");
        options.coins = kStartingCoins;
        options.seconds = c.seconds;
        std::ostringstream out, err;
        engine::log::Capture quiet;
        ASSERT_EQ(app::runDemo(options, out, err), app::kExitOk) << err.str();
        std::istringstream lines(out.str());
        std::vector<json> printed = events(lines);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back().value("event", ""), "end");
        // The fallback is the opposite of what is expected, so a closing line without this field
        // fails instead of passing by default.
        EXPECT_EQ(printed.back().value("played", !c.played), c.played);
        // The closing line is taken off because a run cut short ends with one that the document
        // does not have at that place.
        printed.pop_back();
        if (c.played) {
            printed.push_back(documented.back());  // the end lines were compared above
            EXPECT_EQ(printed, documented);
        } else {
            // Guards the slice below against running past the document, and being strictly shorter
            // also proves that the time limit took effect.
            ASSERT_LT(printed.size(), documented.size());
            EXPECT_EQ(printed,
                      std::vector<json>(documented.begin(),
                                        documented.begin() + static_cast<long>(printed.size())));
        }
    }
}

// A level nobody plays is reported where it stands, and the demo gives up there and lets go.
TEST(DemoMode, ALevelThatIsNotFinishedIsReportedAsStuck) {
    freshProcess();
    // The stored mode counts from 0 while the events count from 1, so this is the mode reported as
    // 1 below.
    PrefsStore::SetInt("SelectMode", 0);
    LevelSelection::LevelNo = 4;  // its car can be driven from the start
    engine::log::Capture logs;
    engine::Engine e;
    // Stands in for scenes that only need to be loadable: it builds nothing and reports success.
    auto stub = [](engine::Engine&, std::string&) { return true; };
    e.setBuildList({{"Garage", stub},
                    {"SampleScene", engine::sceneFileSource(source("scenes/sample_scene.json"))},
                    {"Loading 1", stub}});
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    ASSERT_NE(e.findComponent<DemoDriver>(), nullptr);
    // With the driver switched off nobody moves the car, so the level cannot finish and the
    // director's own limit has to act. This is done before the director starts.
    e.findComponent<DemoDriver>()->setEnabled(false);

    auto& director = e.service<DemoDirector>();
    DemoDirector::Plan plan;
    // The limit of 10 s lies inside the 12 s that are run, which leaves 2 s, or 128 frames, for
    // the director to notice and stop.
    plan.levelLimit = 10;
    director.start(plan);
    EXPECT_TRUE(DemoDriver::demoMode);
    e.runFor(12, kDt);

    EXPECT_TRUE(director.stuck());
    EXPECT_FALSE(director.running());
    EXPECT_FALSE(DemoDriver::demoMode) << "the demo mode goes back to what it was";
    ASSERT_FALSE(director.events().empty());
    const DemoEvent& ev = director.events().back();
    EXPECT_EQ(ev.kind, "stuck");
    EXPECT_EQ(ev.text("scene"), "SampleScene");
    EXPECT_EQ(ev.number("mode"), 1);
    EXPECT_EQ(ev.number("level"), 4);
    EXPECT_EQ(ev.text("driver"), "idle");
    // Nothing has been bought in this fresh session, so the car is the first one and not the
    // Vehicle1 of the long run.
    EXPECT_EQ(ev.text("vehicle"), "Vehicle0");
    EXPECT_LT(ev.number("speed"), 1);
    // Allows two frames either way, about 0.03 s, because the limit can only be noticed on a frame
    // boundary.
    EXPECT_NEAR(ev.number("seconds"), 10, 2 * kDt);
    EXPECT_TRUE(logs.contains("demo: stuck in 'SampleScene'"));
}

// A button the director wants that something keeps covering is clicked directly after a
// while, with a warning naming it: here the garage's loading panel lies over everything.
TEST(DemoMode, CoveredButtonsAreClickedDirectlyWithAWarning) {
    freshProcess();
    PrefsStore::SetInt("TotalCash", kStartingCoins);
    engine::log::Capture logs;
    engine::Engine e;
    e.setBuildList({{"Garage", engine::sceneFileSource(source("scenes/garage.json"))},
                    {"MainMenu", [](engine::Engine&, std::string&) { return true; }}});
    ASSERT_TRUE(e.loadSceneNow("Garage"));
    // Put up before the director starts, so that already its first button is covered.
    e.findPath("Canvas/ArcadeLoading")->setActive(true);

    auto& director = e.service<DemoDirector>();
    director.start();
    // Makes sure that the panel really shows after the start, its parents included; a hidden one
    // would cover nothing and the warnings would not come.
    ASSERT_TRUE(e.findPath("Canvas/ArcadeLoading")->activeInHierarchy());
    // Gives the director up to 30 s, or 1920 frames, and stops as soon as the garage is left. If
    // it never gets out, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 64 * 30 && e.sceneName() == "Garage"; ++i) e.frame(kDt);

    EXPECT_EQ(told(director.events()),
              (Strings{"scene Garage", "purchase vehicle 1 for 1000, 500 left", "mode 1",
                       "scene MainMenu"}));
    Strings warnings;
    for (const auto& l : logs.lines())
        if (l.level == engine::log::Level::Warning) warnings.push_back(l.text);
    auto covered = [](const char* path) {
        return std::string("demo: '") + path + "' is covered or has no rect; clicking it directly";
    };
    // One warning for each button of the way, in the order they are pressed: page right, buy,
    // confirm, choose the mode, open the levels.
    EXPECT_EQ(warnings,
              (Strings{covered("Canvas/BtnRight"), covered("Canvas/BuyButton"),
                       covered("Canvas/Feedback/Purchased/Ok"), covered("Canvas/Options/Mode1"),
                       covered("Canvas/Options/Levels")}));
    // The menu here is an empty stub and the plan is not finished, so the run is ended by hand
    // before the engine goes.
    director.stop();
}
