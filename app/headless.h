// Headless play: the game without a window, at a fixed frame time, for a set time.
//
// Loads the first scene of the build list (or the one named), runs frames for the given
// number of seconds of real time and prints one JSON line per scene switch, then a closing
// line. The game may switch scenes as it plays; a quit request ends the run early.
// Exit codes as the scenario runner's: 0 done, 2 a bad command line, 3 a bad scene or list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct HeadlessOptions {
    std::filesystem::path buildList;
    std::optional<std::string> sceneName;           // default: the list's first scene
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    double seconds = 10;
    double dt = 1.0 / 64;
    uint64_t seed = 0;
};

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
