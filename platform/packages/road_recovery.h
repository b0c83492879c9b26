// RoadRecovery: brings a car that has left the world back onto the road.
//
// On a vehicle's root, beside its RigidBody. While the car is shown, its body dynamic and (for
// a VehicleController vehicle) its controller enabled, it
// watches three cases: the car is more than `fallDepth` below the road (it left the ground),
// it has lain upside down for `upsideDownTime` seconds, or the driver has held the throttle or
// the brake for `stuckTime` seconds without it moving (`stuckSpeed` km/h or less). Then it
// shows `fade` (a full-screen fade with an AnimationPlayer, played from its start) and, once
// `fadeDelay` seconds later the screen is dark, puts the car on the nearest point of the road
// `lift` metres up, facing along the road, at rest. All times are scaled game time.
//
// The road is `route`, an object whose children are the road's points in driving order; when
// that is not set, the first shown object named `routeName` (the shown level's route).
// Without a road it does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/types.h"

namespace engine {
class RigidBody;
}

class RoadRecovery : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> route;
    std::string routeName = "Route";
    engine::Ref<engine::SceneObject> fade;
    float fallDepth = 6;       // m below the nearest road point
    float upsideDownTime = 3;  // s
    float stuckTime = 5;       // s
    float stuckSpeed = 2;      // km/h
    float fadeDelay = 0.35f;   // s from the fade's start to the move
    float lift = 0.6f;         // m above the road point

    enum class Reason { None, Fell, UpsideDown, Stuck };

    void onPhysicsStep() override;
    void onHide() override { reset(); }
    // Why the car is being (or was last) brought back, and how many times it was.
    Reason reason() const { return reason_; }
    int recoveries() const { return recoveries_; }
    // The nearest road point to `p`, and the road's heading there (yaw, degrees); false
    // without a road of at least one point.
    bool nearestRoadPoint(const engine::Vec3& p, engine::Vec3& point, float& yaw);

  private:
    engine::SceneObject* road();
    void reset();
    void putBack(engine::RigidBody& body);
    float upsideDown_ = 0;
    float stuck_ = 0;
    float waiting_ = -1;  // >= 0: the fade is on, the move comes at fadeDelay
    Reason reason_ = Reason::None;
    int recoveries_ = 0;
    engine::SceneObject* found_ = nullptr;  // the road found by routeName
    uint64_t foundAt_ = 0;                  // at this structureVersion
    std::string foundName_;
    bool foundValid_ = false;
};
