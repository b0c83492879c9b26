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

bool ChaseCamera::clear(const engine::SceneObject& t, const engine::Vec3& a,
                        const engine::Vec3& b) const {
    auto* world = engine().findService<engine::PhysicsWorld>();
    const engine::Vec3 to = b - a;
    const float reach = glm::length(to);
    if (!world || reach < 1e-3f) return true;
    const engine::Vec3 dir = to / reach;
    engine::Vec3 origin = a;
    float left = reach;
    for (int i = 0; i < 6 && left > 0; ++i) {
        engine::RaycastHit hit;
        if (!world->raycast(origin, dir, left, hit)) return true;
        if (!hit.object || !(hit.object->isChildOf(t) || hit.object->isChildOf(object())))
            return false;
        origin = hit.point + dir * 0.02f;  // past the target's own collider
        left -= hit.distance + 0.02f;
    }
    return true;
}

engine::Vec3 ChaseCamera::keptBehind(const engine::SceneObject& t, engine::Vec3 position) const {
    // Behind the heading the rig follows (yaw_), not the body's, which a spin can swing past.
    const engine::Vec3 back = m::rotateVector(m::axisAngle(yaw_, {0, 1, 0}), {0, 0, -1});
    engine::Vec3 flat = position - t.position();
    flat.y = 0;
    const float behind = glm::dot(flat, back);
    const engine::Vec3 side = flat - back * behind;
    const float k = VehiclePhysics::aids().cameraDistance;
    const float least = std::min(minDistance, distance * k);
    if (behind < least) position += back * (least - behind);
    // A rig left far to one side (the target spun round) comes round behind it.
    const float sideMost = std::max(least, behind);
    if (glm::length(side) > sideMost) position -= side * (1 - sideMost / glm::length(side));
    return position;
}

engine::Vec3 ChaseCamera::unblocked(const engine::SceneObject& t, engine::Vec3 position) const {
    auto* world = engine().findService<engine::PhysicsWorld>();
    if (!world) return position;
    const engine::Vec3 from = t.position() + engine::Vec3(0, height, 0);
    const engine::Vec3 centre = t.position() + engine::Vec3(0, 0.6f, 0);
    auto seen = [&](const engine::Vec3& p) {
        constexpr float kMargin = 0.4f;  // the camera's own room
        const engine::Vec3 d = p - from;
        const float l = glm::length(d);
        const engine::Vec3 beyond = l > 1e-3f ? p + d / l * kMargin : p;
        return clear(t, from, beyond) && clear(t, p, centre);
    };
    if (!seen(position)) {
        // Something stands at the goal: rise over the target at the goal's distance (never
        // closer than a car length) until the view is clear; straight overhead at worst.
        engine::Vec3 flat = position - from;
        flat.y = 0;
        const float run = std::max(std::max(minDistance, 1.f), glm::length(flat));
        const engine::Vec3 dir =
            glm::length(flat) > 1e-3f ? flat / glm::length(flat) : engine::Vec3(0, 0, -1);
        engine::Vec3 best = from + engine::Vec3(0, run, 0);
        for (float up = 10; up < 90; up += 10) {
            const float r = up * m::kDeg2Rad;
            const engine::Vec3 p =
                from + dir * (run * std::cos(r)) + engine::Vec3(0, run * std::sin(r), 0);
            if (seen(p)) {
                best = p;
                break;
            }
        }
        position = best;
    }
    // Above the ground (or whatever is under the camera).
    engine::RaycastHit down;
    const engine::Vec3 top = position + engine::Vec3(0, 2, 0);
    if (world->raycast(top, {0, -1, 0}, 4, down) && down.object && !down.object->isChildOf(t) &&
        !down.object->isChildOf(object()))
        position.y = std::max(position.y, down.point.y + 0.5f);
    return position;
}

void ChaseCamera::setFieldOfView(float speed, float dt) {
    if (object().childCount() == 0 || object().child(0)->childCount() == 0) return;
    auto* cam = camera_.of(*object().child(0)->child(0), engine().structureVersion());
    if (!cam) return;
    if (baseFov_ < 0) baseFov_ = cam->fieldOfView;
    // Pitched down and widened at speed, a plain view leans the buildings at its sides.
    cam->upright = true;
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
    object().setPositionAndRotation(unblocked(*t, keptBehind(*t, p)),
                                    m::quatFromEuler({pitch, yaw_, 0}));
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
    object().setPositionAndRotation(unblocked(*t, keptBehind(*t, pos)),
                                    m::quatFromEuler({pitch, yaw_, 0}));
    setFieldOfView(glm::length(velocityOf(*t)), dt);
}
