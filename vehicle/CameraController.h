// CameraController: a smoothed follow camera that sits behind the vehicle's direction of
// travel (not its heading), so it swings round as the car slides. Works in physics steps:
// it eases towards vehicle position + Offset (vehicle axes, scale included) - 5 units along
// the travel direction, then looks at the vehicle.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class RigidBody;
class SceneObject;
}  // namespace engine

class CameraController : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::RigidBody> playerRB;
    engine::Vec3 Offset{0, 0, 0};
    float speed = 0;

    void onStart() override;
    void onPhysicsStep() override;
};
