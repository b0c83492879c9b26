// A stop signal closes the game's window as its close button does: the frame finishes, the
// save is flushed and the game exits 0 with a line naming the signal. The real game program
// runs on the test's display (a private Xvfb when none is set).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "app/game_process.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;

bool inFrameLoop(const game_process::GameProcess& game, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        const std::string err = game.err();
        if (err.find("window: first frame shown") != std::string::npos ||
            err.find("window: focus lost; paused") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(WindowSignal, SigtermAndSighupCloseTheWindowAndExitCleanly) {
    if (!engine::displayAvailable()) GTEST_SKIP() << "no display and no Xvfb";
    const fs::path program = fs::path(GS_BINARY_DIR) / "app" / "gearshift";
    if (!fs::exists(program)) GTEST_SKIP() << "the game program is not built";
    const fs::path dir =
        fs::temp_directory_path() / ("gs_window_signal_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        // The window's system libraries keep a few allocations to the end (see the window
        // session test, which checks the game's own memory in process): no leak report here.
        game_process::GameProcess game(
            {"--window", "--no-sound", "--data-dir", (dir / "data").string()}, dir, name, program,
            {"LSAN_OPTIONS=detect_leaks=0"});
        // The window is in its frame loop once it has shown a frame, or once it has paused
        // because it lost the focus before its first (the tests share one display, where
        // another test's window may take the focus): the loop looks for the signal on every
        // pass, paused or not.
        ASSERT_TRUE(inFrameLoop(game, 90))
            << "the game's window was not in its frame loop after 90 s:\n"
            << game.err();
        ::kill(game.pid(), sig);
        EXPECT_EQ(game.wait(30), 0) << game.err();
        EXPECT_NE(game.err().find(std::string(name) + ": the game closes after this frame"),
                  std::string::npos)
            << game.err();
    }
    fs::remove_all(dir);
}

}  // namespace
