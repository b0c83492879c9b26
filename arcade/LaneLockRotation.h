// LaneLockRotation: keeps its object's world rotation from start, whatever its parent does
// (reset after every component's per-frame step).
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace LaneRun {

class LaneLockRotation : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> thisTransform;    // internal
    engine::Quat initialRotation = engine::kIdentity;  // internal

    void onStart() override;
    void onLateFrame() override;
};

}  // namespace LaneRun
