// LaneRemoveAfterDistance: removes road pieces, items and details once the camera has moved
// more than `distance` past them along world x. Only x counts: the road advances along +x on
// every other run, so whatever lies beside a run along +z goes once the camera moves on.
#pragma once

#include "platform/core/component.h"

namespace LaneRun {

class LaneRemoveAfterDistance : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> thisTransform;  // internal
    engine::Ref<engine::SceneObject> cameraObject;   // internal: the "MainCamera" object
    float distance = 10;

    void onStart() override;
    void onFrame() override;
};

}  // namespace LaneRun
