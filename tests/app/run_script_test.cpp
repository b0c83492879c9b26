// ./run.sh keeps standard output for the game: the set-up and the build say what they have
// to say on standard error, so the game's JSON lines can be piped straight into a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace {

TEST(RunScript, StandardOutputHoldsOnlyTheGamesLines) {
    // The build these tests belong to (already built, so the build step has nothing to do).
    const std::string preset = std::filesystem::path(GS_BINARY_DIR).filename().string();
    if (preset != "debug" && preset != "asan" && preset != "release")
        GTEST_SKIP() << "not a preset build: " << GS_BINARY_DIR;
    const std::string command =
        "GS_RUN_PRESET=" + preset + " bash '" + GS_SOURCE_DIR + "/run.sh' --list-types 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    size_t lines = 0, start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded())
            << "not a JSON line on standard output: " << line;
        ++lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_GT(lines, 50u) << "every registered type, one line each";
}

}  // namespace
