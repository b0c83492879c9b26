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
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

class ChaseCamera : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    float distance = 6;
    float height = 2;
    float pitch = 10;       // degrees, looking down
    float followSpeed = 6;  // 1/s
    float turnSpeed = 4;    // 1/s

    void onShow() override;
    void onLateFrame() override;
    // Puts the rig at its goal at once (a new target, a level start).
    void snap();

private:
    engine::SceneObject* followed();
    void goal(const engine::SceneObject& t, engine::Vec3& position, float& yaw) const;
    engine::Ref<engine::SceneObject> driven_;  // the vehicle found when no target is shown
    bool placed_ = false;
    float yaw_ = 0;
};
