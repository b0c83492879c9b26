// CustonController: keeps its object's world rotation at the identity every frame (a marker
// or label that must not turn with its parent). The other fields are scene data that no
// behaviour reads.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SceneObject;
}

class CustonController : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::SceneObject> WrongPark;
    engine::Ref<engine::SceneObject> ad;
    float angleDifference = 0;
    float nodeAngle = 0;
    float transformAngle = 0;
    float stableAngle = 0;
    bool isIncorrectRotation = false;

    void onFrame() override;
};
