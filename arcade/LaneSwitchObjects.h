// LaneSwitchObjects: shows one of several scene variants (times of day) per scene start, in
// turn: the stored index is shown and the next one is stored, wrapping to 0 after the last.
// A stored index beyond the list shows none and starts the cycle again at 0.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace LaneRun {

class LaneSwitchObjects : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SceneObject>> switchObjects;
    int switchIndex = 0;  // internal
    std::string storeKeyName = "TimesOfDay";
    int index = 0;  // internal: loop counter

    void onStart() override;
};

}  // namespace LaneRun
