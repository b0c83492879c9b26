// LaneRemoveAfterTime: removes its object once removeAfter seconds of scaled time have passed
// (effects, death effects).
#pragma once

#include "platform/core/component.h"

namespace LaneRun {

class LaneRemoveAfterTime : public engine::Component {
  public:
    float removeAfter = 1;

    void onFrame() override;
};

}  // namespace LaneRun
