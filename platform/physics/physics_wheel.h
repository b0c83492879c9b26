// PhysicsWheel: a raycast wheel with suspension and tyre friction, on a child of a chassis.
//
// Contract:
// - The wheel belongs to the nearest RigidBody at or above its object (the chassis); its
//   frame is its object's (normally unrotated on the chassis). Each physics step a ray goes
//   down the object's up axis from the anchor (`center` in the object's frame) over
//   suspensionDistance + radius. On a hit the suspension
//   (spring, damper, sprung-weight preload so the car rests at targetPosition) pushes the
//   chassis, and the tyre grips up to its friction curves times the load.
// - Spin: the wheel has inertia (mass, radius); motor torque (N·m, + forward) drives it,
//   brake torque (N·m, ≥ 0) opposes the spin and can lock it, and the ground's reaction
//   turns it. A driven wheel can spin up; a hard-braked one locks.
// - rpm: signed revolutions per minute, + when rolling towards the chassis' +z.
// - steerAngle: degrees about the wheel's up axis, + turns to the right.
// - Ground contact only while the ray hits. forwardSlip = (v_long − ω·r) / max(|v_long|, 0.1)
//   (negative when spinning under power, positive when braking); sidewaysSlip =
//   atan2(v_lat, max(|v_long|, 0.1)) in radians, + when sliding right (the same floor keeps a
//   car at rest from reading large angles out of tiny velocities). Off the ground both are 0.
// - Grip: while a tyre holds (slip within the curve's extremum) it can give up to the peak
//   force; once it breaks away it gives the curve's value at its slip, so a spinning or
//   locked wheel keeps sliding until the load on it eases.
// - World pose: the centre after suspension travel; rotation = object · steer · spin.
// - The wheel is simulated only while its object is active and it is enabled.
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

class Collider;
class RigidBody;

namespace physics_detail {
struct WheelRecord;
class WheelModel;
}  // namespace physics_detail

// Tyre grip by slip: rises to (extremumSlip, extremumValue), falls to (asymptoteSlip,
// asymptoteValue) and stays there; the force is value × stiffness × load.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;

    float evaluate(float slip) const;

    template <class R>
    static void describe(R& r) {
        r.field("extremumSlip", &WheelFrictionCurve::extremumSlip);
        r.field("extremumValue", &WheelFrictionCurve::extremumValue);
        r.field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
        r.field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
        r.field("stiffness", &WheelFrictionCurve::stiffness);
    }
};

struct WheelHit {
    Vec3 point{0, 0, 0};   // contact point on the ground
    Vec3 normal{0, 0, 0};  // ground normal
    float force = 0;       // suspension force, N
    float forwardSlip = 0;
    float sidewaysSlip = 0;
    Vec3 forwardDir{0, 0, 0};   // tyre's rolling direction on the ground
    Vec3 sidewaysDir{0, 0, 0};  // tyre's right on the ground
    Collider* collider = nullptr;
};

class PhysicsWheel : public Component {
  public:
    float radius = 0.35f;              // m
    float mass = 20;                   // kg (sets the spin inertia, ½·m·r²)
    Vec3 center{0, 0, 0};              // anchor in the wheel object's local frame
    float suspensionDistance = 0.3f;   // m of travel below the anchor
    float spring = 35000;              // N/m
    float damper = 4500;               // N·s/m
    float targetPosition = 0.5f;       // rest point: 0 fully extended, 1 fully compressed
    float rollingResistance = 0.015f;  // share of the load that resists rolling
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.75f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    float motorTorque = 0;  // N·m, + forward
    float brakeTorque = 0;  // N·m, ≥ 0
    float steerAngle = 0;   // degrees, + right

    PhysicsWheel() = default;
    PhysicsWheel(const PhysicsWheel& other);
    ~PhysicsWheel() override;

    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    // The current ground contact; false (and hit left alone) off the ground.
    bool getGroundHit(WheelHit& hit) const;
    void getWorldPose(Vec3& position, Quat& rotation) const;
    // The chassis body, or null.
    RigidBody* attachedBody() const;
    // Compression of the suspension, 0 (fully extended) .. suspensionDistance.
    float compression() const { return compression_; }

    void onCreate() override;

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::WheelRecord;
    friend class physics_detail::WheelModel;

    float rpm_ = 0;
    float omega_ = 0;      // rad/s
    float spinAngle_ = 0;  // degrees
    float compression_ = 0;
    bool grounded_ = false;
    WheelHit hit_;
    physics_detail::WheelRecord* record_ = nullptr;  // owned by the physics world
};

}  // namespace engine
