// The game as real processes: signals end it as the window's close does, two games on one save
// folder, and save files, scene files and build lists that are not regular files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

class GameProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gs_process_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(GameProcessTest, StopSignalsFinishTheFrameAndExitCleanly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
        SCOPED_TRACE(name);
        GameProcess game({"--headless", "--seconds", "100000", "--data-dir", (dir / name).string()},
                         dir, name);
        // The scene line shows that the game is up and running. A signal sent straight after the
        // fork could arrive before the game listens for it and would then simply kill the child.
        ASSERT_TRUE(game.waitFor("\"event\":\"scene\"", 60)) << game.err();
        ::kill(game.pid(), sig);
        // wait() gives 128 plus the signal for a process that a signal ended, so a SIGTERM left to
        // its default action would show here as 143, not 0.
        EXPECT_EQ(game.wait(30), 0) << game.err();
        const std::string out = game.out();
        EXPECT_NE(out.find("\"event\":\"stopped\",\"signal\":\"" + name + "\""), std::string::npos)
            << out;
        EXPECT_NE(out.find("\"event\":\"end\""), std::string::npos) << out;
        EXPECT_NE(game.err().find(name + ": the game closes after this frame"), std::string::npos)
            << game.err();
    }
}

TEST_F(GameProcessTest, AStopSignalEndsAScenarioAfterItsFrame) {
    const fs::path script = dir / "long.script";
    std::ofstream(script) << "print scene\nseconds 100000\n";
    GameProcess game({"--scenario", script.string()}, dir, "scenario");
    ASSERT_TRUE(game.waitFor("\"scene\"", 60)) << game.err();
    ::kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait(30), 0) << game.err();
    EXPECT_NE(game.out().find("\"event\":\"stopped\",\"signal\":\"SIGTERM\""), std::string::npos)
        << game.out();
}

TEST_F(GameProcessTest, ASecondGameOnTheSameSaveSaysSoAndPlaysOn) {
    const std::string data = (dir / "data").string();
    GameProcess first({"--headless", "--seconds", "100000", "--data-dir", data}, dir, "first");
    // The first game has to be up before the second starts, or it would be open which of the two
    // finds the save in use.
    ASSERT_TRUE(first.waitFor("\"event\":\"scene\"", 60)) << first.err();
    GameProcess second({"--headless", "--seconds", "2", "--data-dir", data}, dir, "second");
    EXPECT_EQ(second.wait(60), 0) << second.err();
    const std::string said = second.err();
    EXPECT_NE(said.find("another running game is using the save '" + data + "/save.json'"),
              std::string::npos)
        << said;
    EXPECT_EQ(first.err().find("another running game"), std::string::npos);
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(30), 0) << first.err();
}

// A FIFO (or a device) named on the command line never holds the game up: the save is refused
// and the game plays on in memory; a build list or scene file is an error naming it.
TEST_F(GameProcessTest, SpecialFilesNamedOnTheCommandLineNeverHoldTheGame) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::string said;
    };
    const std::string fifoSaid = "'" + fifo.string() + "' is not a regular file but a FIFO";
    const Case cases[] = {
        {"a FIFO as the save",
         {"--headless", "--seconds", "1", "--save", fifo.string()},
         0,
         fifoSaid},
        {"a FIFO as the build list",
         {"--headless", "--build-list", fifo.string()},
         3,
         fifo.string() + ": not a regular file but a FIFO, not a build list"},
        {"a FIFO as a scene file",
         {"--check-scene", fifo.string()},
         3,
         fifo.string() + ": not a regular file but a FIFO, not a scene file"},
        {"a FIFO as a scenario script",
         {"--scenario", fifo.string()},
         2,
         "cannot read the script: not a regular file but a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameProcess game(c.args, dir, "special");
        EXPECT_EQ(game.wait(60), c.code) << game.err();
        EXPECT_NE(game.err().find(c.said), std::string::npos) << game.err();
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

}  // namespace

// A script pointed at the save of a game that is playing is kept off it as a second game is,
// unless it says it shares the save.
TEST_F(GameProcessTest, AScriptTakesTheSavesLockAsTheGameDoes) {
    const std::string data = (dir / "data").string();
    GameProcess game({"--headless", "--seconds", "100000", "--data-dir", data}, dir, "game");
    ASSERT_TRUE(game.waitFor("\"event\":\"scene\"", 60)) << game.err();
    const fs::path script = dir / "s.script";
    std::ofstream(script) << "print scene\nsave-file " << data << "/save.json\nprint scene\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int heldSaid;  // how often the script says the save is held
    };
    const Case cases[] = {
        {"--data-dir", {"--scenario", script.string(), "--data-dir", data}, 2},
        {"--share-save", {"--scenario", script.string(), "--data-dir", data, "--share-save"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameProcess run(c.args, dir, "script");
        EXPECT_EQ(run.wait(60), 0) << run.err();
        const std::string said = run.err();
        int held = 0;
        for (size_t at = said.find("another running game is using the save");
             at != std::string::npos;
             at = said.find("another running game is using the save", at + 1))
            ++held;
        EXPECT_EQ(held, c.heldSaid) << said;
    }
    ::kill(game.pid(), SIGTERM);
    EXPECT_EQ(game.wait(30), 0) << game.err();
}

// The particle budget holds for the scene as it plays, not only for its file: each copy of a
// template brings its emitters, and the copy that would pass the budget is not made.
TEST_F(GameProcessTest, TemplateCopiesCannotDodgeTheParticleBudget) {
    std::ifstream in(fs::path(GS_SOURCE_DIR) / "scenes" / "cs_road.json");
    nlohmann::json road = nlohmann::json::parse(in);
    for (auto& t : road["templates"])  // two road pieces of 10,000 particles: the file passes
        if (t["name"] == "Straight" || t["name"] == "Corner")
            t["components"].push_back({{"type", "ParticleEmitter"},
                                       {"fields", {{"maxParticles", 10000}, {"rate", 10000}}}});
    std::ofstream(dir / "road.json") << road.dump();
    std::ofstream(dir / "s.script") << "load-file road.json\nframes 30\nprint scene\n";
    GameProcess run({"--scenario", (dir / "s.script").string()}, dir, "road");
    EXPECT_EQ(run.wait(120), 0) << run.err();
    EXPECT_NE(
        run.err().find("copying 'Straight' would keep more than 50000 particles in the scene"),
        std::string::npos)
        << run.err();
    EXPECT_NE(run.out().find("\"print\":\"scene\",\"value\":\"CS_Road\""), std::string::npos)
        << run.out();
}

// An arcade run that ends before the pause button comes up (3.5 s after the start) ends
// cleanly: the button went with the game interface, and nothing fails for the want of it.
TEST_F(GameProcessTest, AnArcadeRunEndingBeforeThePauseButtonComesUpEndsCleanly) {
    std::ofstream(dir / "s.script")
        << "load-file " << (fs::path(GS_SOURCE_DIR) / "scenes" / "cs_road.json").string()
        << "\nseconds 1\nmessage GameController GameOver 0\nseconds 4\nprint scene\n";
    GameProcess run({"--scenario", (dir / "s.script").string()}, dir, "early");
    EXPECT_EQ(run.wait(120), 0) << run.err();
    EXPECT_EQ(run.err().find("failed"), std::string::npos) << run.err();
    EXPECT_NE(run.out().find("\"value\":\"CS_Road\""), std::string::npos) << run.out();
}

// A script's frames are capped in all, beside each step's own cap.
TEST_F(GameProcessTest, AScriptRunsAtMostItsFramesInAll) {
    std::ofstream(dir / "s.script") << "frames 100\nframes 100\nprint scene\n";
    GameProcess run({"--scenario", (dir / "s.script").string(), "--max-frames", "150"}, dir,
                    "frames");
    EXPECT_EQ(run.wait(60), 2) << run.err();
    EXPECT_NE(run.out().find("\"frame\":150,"), std::string::npos) << run.out();
    EXPECT_NE(run.err().find("the script has run 150 frames, the most one script runs in all"),
              std::string::npos)
        << run.err();
}

// When the progress cannot be saved the player is told on screen, in every scene, and why;
// a game that saves shows nothing of it.
TEST_F(GameProcessTest, APlayerWhoseProgressIsNotSavedIsToldOnScreen) {
    const fs::path fifo = dir / "save.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::ofstream(dir / "s.script")
        << "load-file " << (fs::path(GS_SOURCE_DIR) / "scenes" / "garage.json").string()
        << "\nframes 2\nexpect active SaveNotice/Bar true\n"
        << "load-file " << (fs::path(GS_SOURCE_DIR) / "scenes" / "cs_startmenu.json").string()
        << "\nframes 2\nexpect active SaveNotice/Bar true\nprint object SaveNotice/Bar/Why\n";
    struct Case {
        const char* what;
        std::vector<std::string> save;
        int code;
    };
    const Case cases[] = {
        {"a FIFO as the save", {"--save", fifo.string()}, 0},
        {"a save that works",
         {"--data-dir", (dir / "data").string()},
         1},  // no notice: the expectation fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--scenario", (dir / "s.script").string()};
        args.insert(args.end(), c.save.begin(), c.save.end());
        GameProcess run(args, dir, "notice");
        EXPECT_EQ(run.wait(120), c.code) << run.out() << run.err();
        if (c.code == 0) {
            EXPECT_NE(run.out().find("is not a regular file but a FIFO"), std::string::npos)
                << run.out();
        } else {
            EXPECT_EQ(run.out().find("YOUR PROGRESS"), std::string::npos) << run.out();
        }
    }
}
