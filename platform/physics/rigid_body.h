// RigidBody: makes its scene object move under physics.
//
// Contract:
// - Velocities are world-frame: m/s, and rad/s for the angular one.
// - Every physics step, before contacts: v = (v + (g + F/m)·h) · max(0, 1 − drag·h), and
//   likewise ω with the torques and angularDrag. Forces added between steps are used by the
//   next step and then cleared.
// - A kinematic body is moved only by setting its object's pose: no gravity, forces, drag
//   or contact response; it pushes dynamic bodies, takes part in triggers and reads
//   velocity 0. Turned dynamic again it starts at rest.
// - The body's colliders are those on its object and on descendants that have no body of
//   their own. Its object's pose and the simulated pose follow each other: a pose set by code
//   moves the body at the next step; after the step the object takes the simulated pose.
// - Fields may be changed at any time; the physics world picks them up at the next step.
// - The interpolation setting is for presentation only; pose reads give the simulated pose.
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
enum class Interpolation { None, Interpolate, Extrapolate };

namespace physics_detail {
struct BodyRecord;
}

class RigidBody : public Component {
  public:
    float mass = 1;  // kg
    float drag = 0;  // linear drag, per second (see the rule above)
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    Interpolation interpolation = Interpolation::None;
    // Centre of mass in the object's local frame (unscaled), relative to its origin.
    Vec3 centerOfMass{0, 0, 0};
    // Upper bound for |ω| in rad/s (keeps thin bodies from spinning up without limit).
    float maxAngularVelocity = 50;

    RigidBody() = default;
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    // Velocity of the point p (world) of this body.
    Vec3 pointVelocity(const Vec3& p) const;

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& position,
                            ForceMode mode = ForceMode::Force);

    // The centre of mass in world space (object pose, no scale).
    Vec3 worldCenterOfMass() const;
    // Whether the body is in the simulation right now (its object active, seen by a step).
    bool inWorld() const;

    void onCreate() override;

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::BodyRecord;

    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    // What was added since the last step, by kind (world frame); the step turns them into
    // velocity changes with the mass and inertia it has then, and clears them.
    Vec3 force_{0, 0, 0};
    Vec3 acceleration_{0, 0, 0};
    Vec3 impulse_{0, 0, 0};
    Vec3 velocityChange_{0, 0, 0};
    Vec3 torque_{0, 0, 0};
    Vec3 angularAcceleration_{0, 0, 0};
    Vec3 angularImpulse_{0, 0, 0};
    Vec3 angularVelocityChange_{0, 0, 0};
    physics_detail::BodyRecord* record_ = nullptr;  // owned by the physics world
};

}  // namespace engine
