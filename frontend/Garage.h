// Garage: front-end screen component. Its cross-scene selection `Garage::_index` is read by the
// campaign scene, so this header stays light.
#pragma once

#include "platform/core/component.h"

class Garage : public engine::Component {
public:
    // Process-wide selection: keeps its value across scene loads, 0 at every start of the app.
    static inline int _index = 0;
};
