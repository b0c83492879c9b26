// TrafficRoute: the traffic package's driver for a TrafficCar on the same object.
//
// It follows a closed route (the children of `route`, in order, as points on the ground) and
// once per physics step writes what a driver would do into the car's own layer of named
// virtual axes, which CarControl reads instead of the player's: "Horizontal" (steering,
// -1..1, + to the right) and "Vertical" (+ throttle, - brake). Other names read 0.
// - Steering aims at the route point `lookAhead` metres on from the car's nearest point.
// - The wanted speed is cruiseSpeed, eased towards bendSpeed by how much the route turns
//   within `bendLookAhead` metres (a right angle or more: bendSpeed), and lowered further
//   when a body lies within followDistance straight ahead (0 at stopDistance).
// - It never asks for reverse: "Vertical" only brakes while the car still rolls forwards.
// Progress along the route only moves on (a few segments at a time), so a car knocked off
// its line finds its way back to the same stretch rather than to another one nearby.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class SceneObject;
class TypeRegistry;
}  // namespace engine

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

    float getAxis(std::string_view name) const;
    // Index of the route segment the car is on (segment i runs from point i to point i + 1).
    int segment() const { return segment_; }
    // Distance on the ground from the car to the route at the last step, metres.
    float distanceFromRoute() const { return offRoute_; }
    // The speed aimed at in the last step, km/h.
    float wantedSpeed() const { return wanted_; }

    void onStart() override;
    void onPhysicsStep() override;

  private:
    engine::Vec2 pointAlong(int segment, float t, float metres) const;
    float turnAhead(int segment, float t) const;
    float clearAhead() const;

    std::vector<engine::Vec2> points_;  // x, z
    int segment_ = 0;
    bool placed_ = false;
    float horizontal_ = 0, vertical_ = 0, offRoute_ = 0, wanted_ = 0;
};

void registerTrafficRouteType(engine::TypeRegistry& registry);
