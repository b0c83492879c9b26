// TrafficRoute: the traffic package's driver for a TrafficCar on the same object.
//
// It follows a closed route (the children of `route`, in order, as points on the ground) and
// once per physics step writes what a driver would do into the car's own layer of named
// virtual axes, which CarControl reads instead of the player's: "Horizontal" (steering,
// -1..1, + to the right) and "Vertical" (+ throttle, - brake). Other names read 0.
// - Steering aims at the route point `lookAhead` metres on from the car's nearest point.
// - The wanted speed is cruiseSpeed, eased towards bendSpeed by how much the route turns
//   within `bendLookAhead` metres (a right angle or more: bendSpeed), and lowered further
//   when a body lies within followDistance straight ahead (0 at stopDistance). The look
//   ahead is one ray from `noseOffset` metres in front of the origin and `lookHeight` above
//   it (at the height of the other cars' bodies), through the physics world's broadphase.
// - A jam: a car held within stopDistance of what is ahead waits its turn; after `patience`
//   seconds of that it moves up, at up to creepSpeed, to creepDistance behind it, so a
//   queue packed closer than stopDistance still crawls on. Held for `backOffAfter` seconds
//   by something that is not a car going its way (a wall, a car across the lane or facing
//   it) it backs off for up to `backOffTime` seconds, steering the other way, while nothing
//   is within creepDistance behind its tail (`tailOffset` behind the origin), then tries again.
// - Otherwise it never asks for reverse: "Vertical" only brakes while the car still rolls
//   forwards.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class RigidBody;
class SceneObject;
class TypeRegistry;
}  // namespace engine
class TrafficCar;

class TrafficRoute : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> route;  // its children are the route's points
    float cruiseSpeed = 40;                  // km/h
    float bendSpeed = 18;                    // km/h
    float lookAhead = 7;                     // m
    float bendLookAhead = 25;                // m
    float followDistance = 16;               // m
    float stopDistance = 6;                  // m, from the car's nose
    float noseOffset = 2.3f;                 // m from the object's origin to the front of the car
    float speedGain = 0.12f;                 // throttle per km/h of speed below the wanted speed
    float tailOffset = 2.3f;                 // m from the object's origin to the back of the car
    float lookHeight = 0.7f;                 // m above the object's origin
    float creepDistance = 1;                 // m, from the car's nose, once it has waited
    float creepSpeed = 5;                    // km/h
    float patience = 3;                      // s held before moving up
    float backOffAfter = 8;                  // s held by something not going its way
    float backOffTime = 1.5f;                // s

    float getAxis(std::string_view name) const;
    // Index of the route segment the car is on (segment i runs from point i to point i + 1).
    int segment() const { return segment_; }
    // Distance on the ground from the car to the route at the last step, metres.
    float distanceFromRoute() const { return offRoute_; }
    // The speed aimed at in the last step, km/h.
    float wantedSpeed() const { return wanted_; }
    // How long the car has been held within stopDistance of what is ahead, s.
    float waited() const { return waited_; }
    bool backingOff() const { return backing_ > 0; }

    void onStart() override;
    void onPhysicsStep() override;

  private:
    engine::Vec2 pointAlong(int segment, float t, float metres) const;
    float turnAhead(int segment, float t) const;
    struct Obstacle {
        float distance;  // m of free road from the nose (followDistance: none)
        bool sameWay;    // a body heading the way this car heads
    };
    Obstacle ahead() const;
    bool clearBehind() const;

    // Read every step: kept, see KeptComponent.
    engine::KeptComponent<TrafficCar> car_;
    engine::KeptComponent<engine::RigidBody> body_;
    std::vector<engine::Vec2> points_;  // x, z
    int segment_ = 0;
    bool placed_ = false;
    float horizontal_ = 0, vertical_ = 0, offRoute_ = 0, wanted_ = 0;
    float waited_ = 0, backing_ = 0;
};

void registerTrafficRouteType(engine::TypeRegistry& registry);
