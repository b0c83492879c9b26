/*
 * Each physics step compares the car with the nearest road point and runs two timers, one for
 * lying upside down and one for being stuck. The first condition met starts the fade and sets
 * waiting_ to zero. From then on waiting_ is the whole state: the checks are skipped until the
 * delay has passed, then the car is moved and reset() arms the watch again.
 */
#include "platform/packages/road_recovery.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/rigid_body.h"

namespace m = engine::math;

// A find that returns null is kept like any other answer, so a level without a road is not
// searched again until the structure version or routeName changes.
engine::SceneObject* RoadRecovery::road() {
    if (engine::SceneObject* r = route.get()) return r;
    if (routeName.empty()) return nullptr;
    // The find's answer holds until the scene's structure moves (names, shows and hides,
    // removals included), so the kept pointer is read only while it is still that answer.
    const uint64_t version = engine().structureVersion();
    if (!foundValid_ || foundAt_ != version || foundName_ != routeName) {
        found_ = engine().find(routeName);
        foundAt_ = version;
        foundName_ = routeName;
        foundValid_ = true;
    }
    return found_;
}

// Projects p onto each segment between neighbouring children and keeps the closest result. The
// last child counts as a segment of zero length, so a road of one point still gives an answer,
// with yaw 0. For a = (0,0,0), b = (10,0,0) and p = (4,0,3), t is 0.4, the point is (4,0,0) and
// the yaw 90.
bool RoadRecovery::nearestRoadPoint(const engine::Vec3& p, engine::Vec3& point, float& yaw) {
    engine::SceneObject* r = road();
    if (!r || r->childCount() == 0) return false;
    float best = -1;
    const size_t n = r->childCount();
    for (size_t i = 0; i < n; ++i) {
        const engine::Vec3 a = r->child(i)->position();
        const engine::Vec3 b = i + 1 < n ? r->child(i + 1)->position() : a;
        const engine::Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? m::clamp01(glm::dot(p - a, ab) / len2) : 0.f;
        const engine::Vec3 q = a + ab * t;
        const engine::Vec3 d = q - p;
        const float dist = glm::dot(d, d);
        // Distances stay squared, as only their order matters; a tie keeps the earlier segment.
        if (best >= 0 && dist >= best) continue;
        best = dist;
        point = q;
        // Along the road: this segment's way, or the last one's at the end of the road.
        engine::Vec3 dir = ab;
        if (len2 <= 0 && i > 0) dir = a - r->child(i - 1)->position();
        yaw = (dir.x != 0 || dir.z != 0) ? m::atan2(dir.x, dir.z) * m::kRad2Deg : 0.f;
    }
    return true;
}

void RoadRecovery::reset() {
    upsideDown_ = 0;
    stuck_ = 0;
    waiting_ = -1;
}

void RoadRecovery::putBack(engine::RigidBody& body) {
    engine::Vec3 point;
    float yaw = 0;
    if (!nearestRoadPoint(object().position(), point, yaw)) return;
    object().setPosition(point + engine::Vec3(0, lift, 0));
    object().setEulerAngles({0, yaw, 0});
    // Without this the car would carry the speed of its fall or tumble into the new place.
    body.setVelocity({0, 0, 0});
    body.setAngularVelocity({0, 0, 0});
    ++recoveries_;
}

void RoadRecovery::onPhysicsStep() {
    auto* body = object().getComponent<engine::RigidBody>();
    // Leaving through reset() also cancels a move that is already waiting.
    if (!body || body->isKinematic) return reset();
    // A package vehicle counts only while it is driven (not standing by in a walk or a film).
    if (auto* vc = object().getComponent<VehicleController>(); vc && !vc->enabled()) return reset();
    const float h = deltaTime();
    if (waiting_ >= 0) {
        waiting_ += h;
        if (waiting_ >= fadeDelay) {
            putBack(*body);
            // Needed even when putBack found no road, or waiting_ would stay past the delay and
            // the checks would never resume.
            reset();
        }
        return;
    }
    engine::Vec3 point;
    float yaw = 0;
    if (!nearestRoadPoint(object().position(), point, yaw)) return reset();

    const bool fell = object().position().y < point.y - fallDepth;
    // One step with the up axis level or higher starts the count again, so the time must be
    // unbroken.
    upsideDown_ = object().up().y < 0 ? upsideDown_ + h : 0;
    const auto& input = engine().service<engine::Input>();
    const VehiclePhysics::MobileInput& pedals = VehiclePhysics::mobileInput();
    const bool asking =
        pedals.throttle || pedals.brake || std::fabs(input.getAxis("Vertical")) > 0.1f;
    const float kmh = glm::length(body->velocity()) * 3.6f;
    stuck_ = asking && kmh <= stuckSpeed ? stuck_ + h : 0;

    Reason why = Reason::None;
    if (fell)
        why = Reason::Fell;
    else if (upsideDown_ >= upsideDownTime)
        why = Reason::UpsideDown;
    else if (stuck_ >= stuckTime)
        why = Reason::Stuck;
    if (why == Reason::None) return;
    reason_ = why;
    // Set with or without a fade object; without one the move still comes after fadeDelay.
    waiting_ = 0;
    if (engine::SceneObject* f = fade.get()) {
        if (f->activeSelf()) f->setActive(false);  // shown again: the fade starts over
        f->setActive(true);
        if (auto* player = f->getComponent<engine::AnimationPlayer>()) player->play();
    }
}
