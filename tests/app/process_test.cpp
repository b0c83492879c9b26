// The game as real processes: signals end it as the window's close does, two games on one save
// folder, and save files, scene files and build lists that are not regular files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "app/game_process.h"

namespace {

namespace fs = std::filesystem;
using game_process::GameProcess;

class GameProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gs_process_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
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
        ASSERT_TRUE(game.waitFor("\"event\":\"scene\"", 60)) << game.err();
        ::kill(game.pid(), sig);
        EXPECT_EQ(game.wait(30), 0) << game.err();
        const std::string out = game.out();
        EXPECT_NE(out.find("\"event\":\"stopped\",\"signal\":\"" + name + "\""), std::string::npos)
            << out;
        EXPECT_NE(out.find("\"event\":\"end\""), std::string::npos) << out;
        EXPECT_NE(game.err().find(name + ": the game closes after this frame"), std::string::npos)
            << game.err();
    }
}

}  // namespace
