#include "platform/packages/chase_camera.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"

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
    // The kept list: read again only when the scene's structure changed.
    for (VehicleController* vc : engine().liveComponents<VehicleController>())
        if (vc->enabled()) {
            driven_ = vc->object().ref();
            placed_ = false;  // a new vehicle: start behind it
            break;
        }
    return driven_.get();
}

namespace {

constexpr float kJump = 25;  // metres between goal and camera that count as a teleport

}  // namespace

engine::Vec3 ChaseCamera::velocityOf(const engine::SceneObject& t) const {
    const auto* body = targetBody_.of(t, engine().structureVersion());
    return body ? body->velocity() : engine::Vec3(0);
}

void ChaseCamera::goal(const engine::SceneObject& t, engine::Vec3& position, float& yaw) const {
    engine::Vec3 f = t.forward();
    f.y = 0;
    f = m::normalize(f);
    // Pointing straight up or down: keep the heading we have.
    yaw = (f == engine::Vec3(0)) ? yaw_ : m::atan2(f.x, f.z) * m::kRad2Deg;
    // Look-ahead: moving forward, the heading leans toward where the target is going.
    engine::Vec3 v = velocityOf(t);
    v.y = 0;
    const float speed = glm::length(v);
    if (f != engine::Vec3(0) && speed > 1.f && glm::dot(v, f) > 0) {
        const engine::Vec3 aim =
            f * distance + v * (lookAhead * std::min(1.f, speed / 20.f) / speed);
        const float lead = m::atan2(aim.x, aim.z) * m::kRad2Deg;
        yaw = yaw + std::clamp(m::deltaAngle(yaw, lead), -20.f, 20.f);
    }
    // The player's camera-distance setting scales the distance and the height together.
    const float k = VehiclePhysics::aids().cameraDistance;
    engine::Vec3 back = m::rotateVector(m::axisAngle(yaw, {0, 1, 0}), {0, 0, -distance * k});
    position = t.position() + back + engine::Vec3(0, height * k, 0);
}

engine::Vec3 ChaseCamera::unblocked(const engine::SceneObject& t, engine::Vec3 position) const {
    auto* world = engine().findService<engine::PhysicsWorld>();
    if (!world) return position;
    auto ownPart = [&](const engine::RaycastHit& h) {
        return h.object && (h.object->isChildOf(t) || h.object->isChildOf(object()));
    };
    // From above the target back to the goal: stop short of the first solid thing.
    const engine::Vec3 from = t.position() + engine::Vec3(0, height, 0);
    const engine::Vec3 to = position - from;
    const float reach = glm::length(to);
    constexpr float kMargin = 0.4f;
    if (reach > 1e-3f) {
        const engine::Vec3 dir = to / reach;
        engine::Vec3 origin = from;
        float left = reach;
        for (int i = 0; i < 4 && left > 0; ++i) {
            engine::RaycastHit hit;
            if (!world->raycast(origin, dir, left + kMargin, hit)) break;
            if (!ownPart(hit)) {
                const float along = reach - left + hit.distance;
                position = from + dir * std::max(0.5f, along - kMargin);
                break;
            }
            origin = hit.point + dir * 0.02f;  // past the target's own collider
            left -= hit.distance + 0.02f;
        }
    }
    // Above the ground (or whatever is under the camera).
    engine::RaycastHit down;
    const engine::Vec3 top = position + engine::Vec3(0, 2, 0);
    if (world->raycast(top, {0, -1, 0}, 4, down) && !ownPart(down))
        position.y = std::max(position.y, down.point.y + 0.5f);
    return position;
}

void ChaseCamera::setFieldOfView(float speed, float dt) {
    if (object().childCount() == 0 || object().child(0)->childCount() == 0) return;
    auto* cam = camera_.of(*object().child(0)->child(0), engine().structureVersion());
    if (!cam) return;
    if (baseFov_ < 0) baseFov_ = cam->fieldOfView;
    const float want =
        baseFov_ + fovBoost * std::clamp(speed / std::max(1.f, fovFullSpeed), 0.f, 1.f);
    cam->fieldOfView = dt > 0 ? m::lerp(cam->fieldOfView, want, 2.f * dt) : want;
}

void ChaseCamera::onShow() {
    // Shown late in a frame (by an animation event), the rig would miss that frame's late step
    // and be drawn wherever it was left: take the place behind the target now.
    placed_ = false;
    if (enabled() && !everPlaced_) snap();
}

void ChaseCamera::snap() {
    engine::SceneObject* t = followed();
    if (!t) return;
    engine::Vec3 p;
    goal(*t, p, yaw_);
    object().setPositionAndRotation(unblocked(*t, p), m::quatFromEuler({pitch, yaw_, 0}));
    setFieldOfView(glm::length(velocityOf(*t)), 0);
    placed_ = everPlaced_ = true;
}

void ChaseCamera::onLateFrame() {
    engine::SceneObject* t = followed();
    if (!t) return;
    if (!placed_) return snap();
    engine::Vec3 p;
    float yaw = yaw_;
    goal(*t, p, yaw);
    if (glm::length(p - object().position()) > kJump) return snap();
    float dt = deltaTime();
    yaw_ = m::lerpAngle(yaw_, yaw, turnSpeed * dt);
    engine::Vec3 pos = m::lerp(object().position(), p, followSpeed * dt);
    object().setPositionAndRotation(unblocked(*t, pos), m::quatFromEuler({pitch, yaw_, 0}));
    setFieldOfView(glm::length(velocityOf(*t)), dt);
}
