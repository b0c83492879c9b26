// The cross-scene selections: what the menus chose, kept across scene loads for the scene that
// plays it. The menus (frontend) write them and the campaign (flow) reads them; both reach them
// here, so neither folder includes the other. Each is named after the screen that sets it, and
// that screen's class exposes it under the same name (`Garage::_index` is
// `selections::Garage::_index`). Every value is 0 at each start of the app.
#pragma once

namespace selections {

struct Garage {
    static inline int _index = 0;  // the chosen vehicle: its index in the garage's and the campaign's lists
};

struct LevelSelection {
    static inline int LevelNo = 0;  // the chosen campaign (mode 1) level
};

struct LevelSelectionM2 {
    static inline int LevelNo = 0;  // the chosen checkpoint-mode (mode 2) level
};

}  // namespace selections
