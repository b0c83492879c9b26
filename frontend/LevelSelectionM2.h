// LevelSelectionM2: front-end screen component. Its cross-scene selection `LevelSelectionM2::LevelNo` is read by the
// campaign scene, so this header stays light.
#pragma once

#include "platform/core/component.h"

class LevelSelectionM2 : public engine::Component {
public:
    // Process-wide selection: keeps its value across scene loads, 0 at every start of the app.
    static inline int LevelNo = 0;
};
