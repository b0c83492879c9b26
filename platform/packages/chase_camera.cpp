#include "platform/packages/chase_camera.h"

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"

namespace m = engine::math;

void ChaseCamera::goal(engine::Vec3& position, float& yaw) const {
    engine::SceneObject& t = *target.get();
    engine::Vec3 f = t.forward();
    f.y = 0;
    f = m::normalize(f);
    // Pointing straight up or down: keep the heading we have.
    yaw = (f == engine::Vec3(0)) ? yaw_ : std::atan2(f.x, f.z) * m::kRad2Deg;
    engine::Vec3 back = m::rotateVector(m::axisAngle(yaw, {0, 1, 0}), {0, 0, -distance});
    position = t.position() + back + engine::Vec3(0, height, 0);
}

void ChaseCamera::onShow() { placed_ = false; }

void ChaseCamera::snap() {
    if (!target) return;
    engine::Vec3 p;
    goal(p, yaw_);
    object().setPositionAndRotation(p, m::quatFromEuler({pitch, yaw_, 0}));
    placed_ = true;
}

void ChaseCamera::onLateFrame() {
    if (!target) return;
    if (!placed_) return snap();
    engine::Vec3 p;
    float yaw = yaw_;
    goal(p, yaw);
    float dt = deltaTime();
    yaw_ = m::lerpAngle(yaw_, yaw, turnSpeed * dt);
    engine::Vec3 pos = m::lerp(object().position(), p, followSpeed * dt);
    object().setPositionAndRotation(pos, m::quatFromEuler({pitch, yaw_, 0}));
}
