// The scenario runner: a headless run driven by a script of steps, printing JSON lines.
//
// The whole script is read and checked before the first step runs. Then a fresh engine is
// set up (fixed frame time, seeded random, an in-memory store unless a save file is given,
// web addresses recorded instead of opened, adverts recorded), the scene given on the command
// line is loaded, and the steps run in order. Every print, expectation and scene switch
// writes one JSON object per line to `out`; messages for people go to `err`.
//
// Exit codes: 0 every expectation held; 1 an expectation failed (or an `until` timed out);
// 2 a bad script line (its number is named) or a bad command line; 3 a bad scene file or
// build list. The commands are documented in docs/scenario-runner.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

enum ExitCode { kExitOk = 0, kExitExpectation = 1, kExitBadScript = 2, kExitBadScene = 3 };

struct ScenarioOptions {
    std::filesystem::path script;           // read from this file...
    std::optional<std::string> scriptText;  // ...unless the text is given here
    std::optional<std::filesystem::path> sceneFile;
    std::optional<std::string> sceneName;           // from the build list
    std::filesystem::path buildList;                // empty: none
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    uint64_t seed = 0;
    double dt = 1.0 / 64;
    bool keepGoing = false;  // run on after a failed expectation (the exit code is still 1)
    // Called around every frame the script runs (screenshots of a script use them).
    std::function<void(engine::Engine&)> beforeFrame;
    std::function<void(engine::Engine&)> afterFrame;
};

int runScenario(const ScenarioOptions& options, std::ostream& out, std::ostream& err);

// The names of the script commands, as a line's first word (docs/scenario-runner.md lists the same).
std::vector<std::string> scenarioCommands();

}  // namespace app
