// VehicleController: the vehicle package's driving component, on the root of a vehicle that
// has a RigidBody (the chassis) and PhysicsWheels on its children.
//
// Every physics step while enabled and shown it reads the input axes "Vertical" (throttle,
// negative = brake, then reverse once stopped) and "Horizontal" (steering), adds the
// on-screen controls of the chosen control mode (VehiclePhysics::mobileThrottle/Steering),
// and sets the wheels' motor, brake and steering. The handbrake (on-screen button or Space)
// locks the non-steering wheels. The foot brake has anti-lock: a wheel sliding past its
// grip peak is let go for a step, so it rolls again and braking stays short.
//
// The handling preset is read at every step. Simple (3): full rear grip, a yaw damper and
// traction control (power is cut while a driven tyre slides past `tractionSlip` or spins). Drift
// (2): under throttle and steering above `driftMinSpeed` the rear tyres' sideways grip drops to
// `driftRearGrip` of its scene value and most of the yaw damping goes, so the rear steps out; with
// the handbrake the rear lets go further.
//
// Disabled (or hidden), it takes its hands off: torques and steering go to 0 once and
// nothing more is done; the body keeps rolling under physics alone. speed() reads the
// chassis' speed in km/h whether enabled or not.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/packages/wheel_slot.h"

namespace engine {
class Input;
class PhysicsWheel;
class RigidBody;
}  // namespace engine

// Front wheels steer; the others are the rear. Wheels are driven unless the scene says not.
using VehicleWheel = WheelSlot<true>;

class VehicleController : public engine::Component {
  public:
    std::vector<VehicleWheel> wheels;
    float maxMotorTorque = 900;      // N·m per driven wheel
    float maxBrakeTorque = 3000;     // N·m per wheel
    float handbrakeTorque = 5000;    // N·m per rear wheel
    float maxSteerAngle = 32;        // degrees at a standstill
    float highSpeedSteerAngle = 10;  // degrees at topSpeed
    float steerSpeed = 5;            // how fast the wheels follow the steering input, 1/s
    float topSpeed = 180;            // km/h: no drive beyond it
    float reverseSpeed = 30;         // km/h
    float downforce = 30;            // N per (m/s), pushes the chassis onto the road
    // Simple preset: yaw damping torque per (rad/s) per kg.
    float stability = 0.6f;
    float tractionSlip = 0.08f;  // rad of sideways slip on a driven tyre
    // Drift preset: rear sideways grip while drifting / with the handbrake, as a share of the
    // wheels' own grip.
    float driftRearGrip = 0.7f;
    float handbrakeRearGrip = 0.3f;
    float driftMinSpeed = 15;     // km/h
    float driftStability = 0.3f;  // share of `stability` kept in the drift preset

    // Chassis speed in km/h (0 without a body).
    float speed() const;
    // Signed speed along the chassis' forward axis, km/h.
    float forwardSpeed() const;
    // The inputs used at the last step (after the on-screen controls were added).
    float throttleInput() const { return throttle_; }
    float steerInput() const { return steer_; }
    bool drifting() const { return drifting_; }

    void onStart() override;
    void onShow() override;
    void onHide() override;
    void onPhysicsStep() override;
    void onLateFrame() override;

  private:
    void release();
    void captureGrip();
    engine::RigidBody* body() const;  // read on every speed(): kept, see KeptComponent

    mutable engine::KeptComponent<engine::RigidBody> body_;
    engine::Input* input_ = nullptr;  // with its pedal and wheel axes, resolved once
    size_t vertical_ = 0, horizontal_ = 0;

    std::vector<float> baseSideStiffness_;
    float throttle_ = 0;
    float steer_ = 0;
    float steerSmoothed_ = 0;
    bool drifting_ = false;
};
