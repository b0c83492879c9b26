// Headless play: the game without a window, at a fixed frame time.
//
// runHeadless loads the first scene of the build list (or the one named), runs frames for the
// given number of seconds of real time and prints one JSON line per scene switch, then a
// closing line. The game may switch scenes as it plays; a quit request ends the run early.
//
// runDemo is the game playing itself (the demo director, demo/DemoDirector.h) from the build
// list's first scene: through the story levels, the checkpoint levels and an arcade run, back
// to the garage. It prints one JSON line per thing the director sees (scene switches,
// purchases, level starts and finishes with the coins, the game over with the best score),
// the advert requests when asked, and a closing line. It ends when the demo is played
// through, after `seconds` of real time when given, or on a quit request.
// Exit codes as the scenario runner's: 0 done, 1 the demo got stuck (the line before the
// closing one says where), 2 a bad command line, 3 a bad scene or list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

struct DemoEvent;

namespace engine {
class Session;
}

namespace app {

struct HeadlessOptions {
    std::filesystem::path buildList;
    std::optional<std::string> sceneName;           // default: the list's first scene
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    double seconds = 10;
    double dt = 1.0 / 64;
    uint64_t seed = 0;
    engine::Session* session = nullptr;  // run in this one (GameSetup::session); null: its own
};

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

struct DemoOptions {
    std::filesystem::path buildList;
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    std::optional<int> coins;                       // the campaign's coins to start with
    std::optional<double> seconds;                  // absent: until the demo is played through
    double dt = 1.0 / 64;
    uint64_t seed = 0;
    bool adverts = false;  // print every advert request too
};

// A run that is never played through stops after this much real time.
inline constexpr double kDemoSecondsCap = 3600;

int runDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

// One JSON line (no newline) per thing the demo saw: frame, time, event, then the fields in
// their order, whole numbers without a fraction. Every mode that plays the demo prints these.
std::string demoEventLine(const DemoEvent& event);

}  // namespace app
