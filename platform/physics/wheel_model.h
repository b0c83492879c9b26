// The wheel model: how the physics world moves PhysicsWheels and their chassis in one step.
// Internal to the physics module (it works on the world's records).
//
// Units: metres, seconds, kilograms, newtons; angles of spin in radians (omega in rad/s), the
// steer angle in degrees; impulses in N·s; h is the step (0.02 s).
//
// Each step, per chassis (the wheels of one body, in registration order):
//  1. ground query: a ray from the anchor down the wheel's up axis over travel + radius; a hit
//     gives the contact point, normal, the ground's collider and body, and the contact frame
//     (forward = the steered heading projected on the ground, side = normal x forward);
//  2. suspension: spring and damper integrated implicitly, with a preload of the chassis'
//     weight share so the car rests at targetPosition; the impulse (>= 0) acts along the
//     normal on the chassis and, opposite, on a ground body; load = impulse / h (N);
//  3. drive torque: omega += motorTorque·h / I, I = ½·m·r²;
//  4. slip and friction: effective masses along forward and side; grip limits = curve value
//     (the peak while the tyre held last step or barely slides, else the curve at last
//     step's slip) × stiffness × load × h;
//  5. brake torque and tyre impulses: 8 sequential-impulse passes; brake and rolling
//     resistance hold omega towards 0 up to (brakeTorque + rollingResistance·load·r)·h; the
//     tyre impulse cancels the slip speed (v_long − omega·r) and the lateral speed within the
//     friction ellipse of the two limits, and turns the wheel back by df·r / I;
//  6. report: forwardSlip = (v_long − omega·r) / max(|v_long|, 0.1), sidewaysSlip =
//     atan2(v_lat, max(|v_long|, 0.1)) rad;
//  7. integration: rpm = omega·60 / 2π; spin angle += omega·h in degrees, wrapped to [0, 360).
// A wheel without a chassis in the simulation spins freely under its motor and brake; a
// kinematic chassis only brakes its wheels. The order of every operation is fixed, so the
// same inputs give bit-identical results.
//
// Cars are independent unless a wheel stands on another dynamic body; then the chassis are
// solved one after the other. Otherwise the tyre passes of up to four cars run side by side
// (each car's own operations in the same order), so the long chain of dependent divisions
// of one car overlaps with the others' and a car moves exactly as it would alone.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/physics_records.h"

namespace engine::physics_detail {

// The world's ray query for a wheel: the closest solid hit from `from` to `to`, skipping the
// chassis. `wheel` lets the world keep per-wheel state (the ground last seen under it).
class WheelGround {
  public:
    virtual bool cast(WheelRecord& wheel, const Vec3& from, const Vec3& to,
                      const btCollisionObject* skip, RaycastHit& hit) = 0;

  protected:
    ~WheelGround() = default;
};

class WheelModel {
  public:
    void step(const std::vector<std::unique_ptr<WheelRecord>>& wheels, const Vec3& gravity, float h,
              WheelGround& ground);

  private:
    using Wheels = std::vector<WheelRecord*>;

    // One wheel during the tyre passes; the chassis' velocities are carried by the caller.
    struct TyreLane {
        Vec3 fwd, side, rc, groundVel;
        float invMassF, invMassS, limitF, limitS, radius, inertia, brakeCap;
        float accF, accS, accB, omega;
        bool hit, grips, onBody;
        WheelRecord* wheel;
    };
    struct TyreCar {
        BodyRecord* body;
        size_t first, count;  // its lanes in lanes_
    };

    void groupByChassis(const std::vector<std::unique_ptr<WheelRecord>>& wheels, float h);
    void solveSideBySide(float h);
    template <int L>
    void tyrePasses(const TyreCar* cars);
    static void spinFree(WheelRecord& w, float h);
    static void queryGround(BodyRecord& b, const Wheels& list, WheelGround& ground);
    static void suspension(BodyRecord& b, const Wheels& list, const Vec3& gravity, float h);
    static void driveTorque(const Wheels& list, float h);
    static void slipAndFriction(BodyRecord& b, const Wheels& list, float h);
    static void brakeAndTyres(BodyRecord& b, const Wheels& list, float h);
    static void holdBrakes(const Wheels& list, float h);
    static void report(BodyRecord& b, const Wheels& list);
    static void integrate(const std::vector<std::unique_ptr<WheelRecord>>& wheels, float h);

    // Scratch kept between steps, so a step allocates nothing once it has grown.
    std::vector<BodyRecord*> chassis_;
    std::vector<Wheels> perBody_;
    size_t chassisCount_ = 0;
    std::vector<TyreLane> lanes_;
    std::vector<TyreCar> tyreCars_;
};

}  // namespace engine::physics_detail
