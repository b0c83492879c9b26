// The cross-scene selections: what the menus chose, kept across scene loads for the scene that
// plays it. The menus (frontend) write them and the campaign (flow) reads them; both reach them
// here, so neither folder includes the other. Each is named after the screen that sets it, and
// that screen's class exposes it under the same name (`Garage::_index` is
// `selections::Garage::_index`). They belong to the session (platform/core/session.h): every
// value is 0 when a session starts, that is at each start of the app and in each test.
#pragma once

#include "platform/core/session.h"

namespace selections {

// The session's part that holds them.
struct Chosen {
    int vehicle = 0;  // the chosen vehicle: its index in the garage's and the campaign's lists
    int level = 0;    // the chosen campaign (mode 1) level
    int levelM2 = 0;  // the chosen checkpoint-mode (mode 2) level
};

struct Garage {
    static constexpr engine::PartValue<&Chosen::vehicle> _index{};
};

struct LevelSelection {
    static constexpr engine::PartValue<&Chosen::level> LevelNo{};
};

struct LevelSelectionM2 {
    static constexpr engine::PartValue<&Chosen::levelM2> LevelNo{};
};

}  // namespace selections
