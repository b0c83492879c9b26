// ChaseCamera: the vehicle package's third-person camera rig.
//
// While enabled and given a target, it follows the target smoothly in the late phase: it
// aims for a point `distance` behind the target (along the target's heading, flattened onto
// the ground) and `height` above it, looking along that heading tilted down by `pitch`
// degrees. Position and heading close the gap by a fraction of `followSpeed`·dt and
// `turnSpeed`·dt each frame, so a sudden turn swings the view round instead of snapping it.
// The rig's object holds the engine camera on the first child of its first child
// (rig / pivot / camera); the rig itself carries no camera.
// When the target is a hidden object, the rig follows the vehicle being driven instead: the
// first shown vehicle whose controller is enabled. One campaign scene holds every vehicle and
// shows only the chosen one, so the scene names any of them. A cleared target stops the rig.
//
// The view leads a little into a turn (it aims lookAhead metres ahead of the target along its
// direction of travel), the camera's field of view widens with speed by up to fovBoost degrees
// and is upright (the engine camera's shift-lens view: buildings stay vertical at its sides),
// and the rig never ends up behind a wall, inside a body or under the ground. It keeps at least
// minDistance (a car length) from the target and never drifts in front of it, even while the
// target backs towards it: where a wall, a building or another car stands at the goal, the
// camera rises over the target instead of closing in, to the first place from which both the
// point above the target and the target itself are in plain view. A target that jumps far (a level
// start, a checkpoint restart) puts the rig behind it at once instead of sweeping it through the
// world.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class Camera;
class RigidBody;
}  // namespace engine

class ChaseCamera : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> target;
    float distance = 6;
    float height = 2;
    float pitch = 10;         // degrees, looking down
    float followSpeed = 6;    // 1/s
    float turnSpeed = 4;      // 1/s
    float lookAhead = 3;      // metres, at speed
    float fovBoost = 12;      // degrees added at fovFullSpeed
    float fovFullSpeed = 40;  // m/s
    float minDistance = 5;    // metres: a car length

    void onShow() override;
    void onLateFrame() override;
    // Puts the rig at its goal at once (a new target, a level start).
    void snap();

  private:
    engine::SceneObject* followed();
    void goal(const engine::SceneObject& t, engine::Vec3& position, float& yaw) const;
    // The goal moved in front of walls and above the ground.
    engine::Vec3 unblocked(const engine::SceneObject& t, engine::Vec3 position) const;
    // True when nothing but the target's (or the rig's) own parts lies between a and b.
    bool clear(const engine::SceneObject& t, const engine::Vec3& a, const engine::Vec3& b) const;
    // The position moved behind the target's heading and at least minDistance from it.
    engine::Vec3 keptBehind(const engine::SceneObject& t, engine::Vec3 position) const;
    void setFieldOfView(float speed, float dt);
    engine::Vec3 velocityOf(const engine::SceneObject& t) const;
    float baseFov_ = -1;
    // Read every frame: the target's body and the rig's camera.
    mutable engine::KeptComponent<engine::RigidBody> targetBody_;
    engine::KeptComponent<engine::Camera> camera_;
    engine::Ref<engine::SceneObject> driven_;  // the vehicle found when no target is shown
    bool placed_ = false;
    bool everPlaced_ = false;  // a rig never placed is put behind its target as it is shown
    float yaw_ = 0;
};
