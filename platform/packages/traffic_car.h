// TrafficCar: the traffic package's car, driven by four values per physics step through
// Move(accel, footbrake, handbrake, steering), on the root of a vehicle with a RigidBody and
// PhysicsWheels on its children.
//
// Contract of Move (the callers rely on it):
// - accel is clamped to 0..1 and only ever drives forwards;
// - footbrake is clamped to -1..0 and only its size is used: it brakes while the car still
//   rolls forwards, and drives backwards (up to reverseSpeed) once it has stopped;
// - handbrake (0..1) locks the wheels that do not steer;
// - steering (-1..1) turns the steering wheels by up to maxSteerAngle, + to the right.
// The values stay on the wheels until the next Move. Visible wheel meshes follow the wheel
// poses in the late step.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/packages/wheel_slot.h"

namespace engine {
class PhysicsWheel;
class RigidBody;
class SceneObject;
class TypeRegistry;
}  // namespace engine

using TrafficCarWheel = WheelSlot<false>;

class TrafficCar : public engine::Component {
  public:
    std::vector<TrafficCarWheel> wheels;
    float maxSteerAngle = 25;      // degrees
    float fullTorque = 2000;       // N·m shared by the driven wheels
    float reverseTorque = 500;     // N·m shared by the driven wheels
    float brakeTorque = 4000;      // N·m per wheel at full foot brake
    float handbrakeTorque = 8000;  // N·m per non-steering wheel
    float topSpeed = 150;          // km/h: no drive beyond it
    float reverseSpeed = 25;       // km/h
    float downforce = 50;          // N per (m/s)

    struct Inputs {
        float accel = 0, footbrake = 0, handbrake = 0, steering = 0;
    };

    void Move(float accel, float footbrake, float handbrake, float steering);

    // The values of the last Move as given, before clamping, and how many calls there were.
    const Inputs& lastMove() const { return last_; }
    int moveCount() const { return moves_; }
    // Chassis speed in km/h (0 without a body).
    float currentSpeed() const;

    void onLateFrame() override;

  private:
    engine::RigidBody* body() const;  // read twice a step: kept, see KeptComponent

    mutable engine::KeptComponent<engine::RigidBody> body_;
    Inputs last_;
    int moves_ = 0;
};

void registerTrafficCarType(engine::TypeRegistry& registry);
