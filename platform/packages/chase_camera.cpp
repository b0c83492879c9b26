#include "platform/packages/chase_camera.h"

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/packages/vehicle_controller.h"

namespace m = engine::math;

engine::SceneObject* ChaseCamera::followed() {
    engine::SceneObject* t = target.get();
    if (!t) return nullptr;  // a cleared target stops the rig
    if (t->activeInHierarchy()) return t;
    auto driving = [](engine::SceneObject* o) {
        auto* vc = o ? o->getComponent<VehicleController>() : nullptr;
        return vc && vc->isActiveAndEnabled();
    };
    if (driving(driven_.get())) return driven_.get();
    driven_.reset();
    for (VehicleController* vc : engine().findComponents<VehicleController>())
        if (vc->enabled()) {
            driven_ = vc->object().ref();
            placed_ = false;  // a new vehicle: start behind it
            break;
        }
    return driven_.get();
}

void ChaseCamera::goal(const engine::SceneObject& t, engine::Vec3& position, float& yaw) const {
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
    engine::SceneObject* t = followed();
    if (!t) return;
    engine::Vec3 p;
    goal(*t, p, yaw_);
    object().setPositionAndRotation(p, m::quatFromEuler({pitch, yaw_, 0}));
    placed_ = true;
}

void ChaseCamera::onLateFrame() {
    engine::SceneObject* t = followed();
    if (!t) return;
    if (!placed_) return snap();
    engine::Vec3 p;
    float yaw = yaw_;
    goal(*t, p, yaw);
    float dt = deltaTime();
    yaw_ = m::lerpAngle(yaw_, yaw, turnSpeed * dt);
    engine::Vec3 pos = m::lerp(object().position(), p, followSpeed * dt);
    object().setPositionAndRotation(pos, m::quatFromEuler({pitch, yaw_, 0}));
}
