#include "platform/packages/traffic_route.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/packages/traffic_car.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace m = engine::math;
using engine::Vec2;

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kDefaultSteer = 25;  // degrees at full steering, without a TrafficCar
constexpr int kSearchAhead = 3;      // segments looked at beyond the current one

float headingOf(Vec2 d) {
    return m::atan2(d.x, d.y) * 57.29578f;
}

// The nearest point of segment a-b to p: its parameter 0..1.
float nearestOn(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 d = b - a;
    const float l2 = glm::dot(d, d);
    return l2 > 0 ? m::clamp01(glm::dot(p - a, d) / l2) : 0.f;
}
}  // namespace

float TrafficRoute::getAxis(std::string_view name) const {
    if (name == "Horizontal") return horizontal_;
    if (name == "Vertical") return vertical_;
    return 0;
}

void TrafficRoute::onStart() {
    engine::SceneObject& r = engine::need(route, "route");
    points_.clear();
    for (const auto& c : r.children()) {
        const engine::Vec3 p = c->position();
        points_.push_back({p.x, p.z});
    }
    if (points_.size() < 2) throw engine::SceneError("field 'route': fewer than two points");
}

Vec2 TrafficRoute::pointAlong(int segment, float t, float metres) const {
    const int n = static_cast<int>(points_.size());
    Vec2 a = points_[segment], b = points_[(segment + 1) % n];
    float left = glm::length(b - a) * (1 - t);
    while (metres > left) {
        metres -= left;
        segment = (segment + 1) % n;
        a = points_[segment];
        b = points_[(segment + 1) % n];
        left = glm::length(b - a);
        t = 0;
        if (left <= 0) continue;
    }
    const float len = glm::length(b - a);
    const float at = len > 0 ? t + metres / len : 0.f;
    return a + (b - a) * at;
}

// The largest heading change between the stretch the car is on and the route within
// bendLookAhead metres, in degrees.
float TrafficRoute::turnAhead(int segment, float t) const {
    const int n = static_cast<int>(points_.size());
    const float here = headingOf(points_[(segment + 1) % n] - points_[segment]);
    float turn = 0, travelled = -glm::length(points_[(segment + 1) % n] - points_[segment]) * t;
    for (int i = 0; i < n && travelled < bendLookAhead; ++i) {
        const int s = (segment + i) % n;
        const Vec2 d = points_[(s + 1) % n] - points_[s];
        turn = std::max(turn, std::fabs(m::deltaAngle(here, headingOf(d))));
        travelled += glm::length(d);
    }
    return turn;
}

// The first body straight ahead of the car's nose within followDistance, and whether it is
// heading the same way.
TrafficRoute::Obstacle TrafficRoute::ahead() const {
    const engine::SceneObject& o = object();
    engine::Vec3 fwd = o.forward();
    fwd.y = 0;
    if (glm::length(fwd) < 1e-4f) return {followDistance, false};
    fwd = glm::normalize(fwd);
    const engine::Vec3 nose = o.position() + fwd * noseOffset + engine::Vec3(0, lookHeight, 0);
    engine::RaycastHit hit;
    const auto& physics = engine().service<engine::PhysicsWorld>();
    if (!physics.raycast(nose, fwd, followDistance, hit) || !hit.object || hit.object->isChildOf(o))
        return {followDistance, false};
    const engine::SceneObject* other = hit.body ? &hit.body->object() : nullptr;
    return {hit.distance, other && glm::dot(other->forward(), o.forward()) > 0.5f};
}

// Whether the road behind the car's tail is free for creepDistance (only asked when it
// thinks of backing off).
bool TrafficRoute::clearBehind() const {
    const engine::SceneObject& o = object();
    engine::Vec3 back = -o.forward();
    back.y = 0;
    if (glm::length(back) < 1e-4f) return false;
    back = glm::normalize(back);
    const engine::Vec3 tail = o.position() + back * tailOffset + engine::Vec3(0, lookHeight, 0);
    engine::RaycastHit hit;
    const auto& physics = engine().service<engine::PhysicsWorld>();
    return !physics.raycast(tail, back, creepDistance, hit) || !hit.object ||
           hit.object->isChildOf(o);
}

void TrafficRoute::onPhysicsStep() {
    const int n = static_cast<int>(points_.size());
    if (n < 2) return;
    const engine::SceneObject& o = object();
    const engine::Vec3 pos3 = o.position();
    const Vec2 pos{pos3.x, pos3.z};

    // Where on the route the car is: the nearest of the next few segments (any segment the
    // first time, so a car may be placed anywhere along its route).
    const int from = placed_ ? segment_ : 0;
    const int count = placed_ ? kSearchAhead + 1 : n;
    int best = from;
    float bestT = 0, bestD = 1e30f;
    for (int i = 0; i < count; ++i) {
        const int s = (from + i) % n;
        const Vec2 a = points_[s], b = points_[(s + 1) % n];
        const float t = nearestOn(a, b, pos);
        const float d = glm::length(a + (b - a) * t - pos);
        if (d < bestD - 1e-3f) {
            best = s;
            bestT = t;
            bestD = d;
        }
    }
    segment_ = best;
    placed_ = true;
    offRoute_ = bestD;

    // Steering: towards the point lookAhead metres on.
    const uint64_t structure = engine().structureVersion();
    const TrafficCar* car = car_.of(o, structure);
    const float maxSteer = car && car->maxSteerAngle > 0 ? car->maxSteerAngle : kDefaultSteer;
    const Vec2 aim = pointAlong(best, bestT, lookAhead);
    const engine::Vec3 local = o.inverseTransformPoint({aim.x, pos3.y, aim.y});
    const float angle = m::atan2(local.x, local.z) * 57.29578f;
    horizontal_ = m::clamp(angle / maxSteer, -1.f, 1.f);

    // Speed: slower before bends and behind whatever is ahead.
    const engine::RigidBody* body = body_.of(o, structure);
    const float along = body ? glm::dot(body->velocity(), o.forward()) * kMsToKmh : 0.f;
    const float h = deltaTime();
    float wanted = m::lerp(cruiseSpeed, bendSpeed, turnAhead(best, bestT) / 90.f);
    const Obstacle front = ahead();
    if (front.distance < followDistance) {
        float gapSpeed = cruiseSpeed * m::clamp01((front.distance - stopDistance) /
                                                  std::max(followDistance - stopDistance, 0.1f));
        if (waited_ >= patience)  // its turn: up to creepDistance behind, at a crawl
            gapSpeed = std::max(gapSpeed, creepSpeed * m::clamp01((front.distance - creepDistance) /
                                                                  std::max(creepDistance, 0.1f)));
        wanted = std::min(wanted, gapSpeed);
    }
    waited_ = front.distance < stopDistance ? waited_ + h : 0.f;

    // Held by something that is not a car going its way: back off a little and try again.
    if (backing_ <= 0 && waited_ >= backOffAfter && !front.sameWay &&
        front.distance < stopDistance && std::fabs(along) < 1.f && clearBehind())
        backing_ = backOffTime;
    if (backing_ > 0) {
        backing_ -= h;
        if (backing_ <= 0 || !clearBehind()) {
            backing_ = 0;
            waited_ = 0;
        } else {
            wanted_ = -creepSpeed;
            horizontal_ = -horizontal_;
            vertical_ = m::clamp((-creepSpeed - along) * speedGain, -1.f, 1.f);
            return;
        }
    }
    wanted_ = wanted;

    float v = m::clamp((wanted - along) * speedGain, -1.f, 1.f);
    if (v < 0 && along < 1.f) v = 0;  // braking only; never backwards
    vertical_ = v;
}

void registerTrafficRouteType(engine::TypeRegistry& registry) {
    engine::registerType<TrafficRoute>(registry, "TrafficRoute")
        .field("route", &TrafficRoute::route)
        .field("cruiseSpeed", &TrafficRoute::cruiseSpeed)
        .field("bendSpeed", &TrafficRoute::bendSpeed)
        .field("lookAhead", &TrafficRoute::lookAhead)
        .field("bendLookAhead", &TrafficRoute::bendLookAhead)
        .field("followDistance", &TrafficRoute::followDistance)
        .field("stopDistance", &TrafficRoute::stopDistance)
        .field("noseOffset", &TrafficRoute::noseOffset)
        .field("speedGain", &TrafficRoute::speedGain)
        .field("tailOffset", &TrafficRoute::tailOffset)
        .field("lookHeight", &TrafficRoute::lookHeight)
        .field("creepDistance", &TrafficRoute::creepDistance)
        .field("creepSpeed", &TrafficRoute::creepSpeed)
        .field("patience", &TrafficRoute::patience)
        .field("backOffAfter", &TrafficRoute::backOffAfter)
        .field("backOffTime", &TrafficRoute::backOffTime);
}
