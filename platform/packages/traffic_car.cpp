/*
 * Turns four driving values into steering angle, motor torque and brake torque for each wheel, and
 * pushes the chassis down in proportion to its speed. Wheel values are overwritten by each Move,
 * while the downforce is added anew by each call, so Move belongs in every physics step. The late
 * step then places the visible wheels.
 */
#include "platform/packages/traffic_car.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"

namespace m = engine::math;

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kRolling = 1.f;  // km/h along the heading that still counts as rolling forwards
}  // namespace

engine::RigidBody* TrafficCar::body() const {
    return body_.of(object(), engine().structureVersion());
}

// Counts sideways and vertical motion too, unlike the forward speed that Move uses to choose
// between braking and reversing.
float TrafficCar::currentSpeed() const {
    engine::RigidBody* b = body();
    return b ? m::magnitude(b->velocity()) * kMsToKmh : 0.f;
}

void TrafficCar::Move(float accel, float footbrake, float handbrake, float steering) {
    last_ = {accel, footbrake, handbrake, steering};
    ++moves_;

    steering = m::clamp(steering, -1.f, 1.f);
    accel = m::clamp(accel, 0.f, 1.f);
    const float brake = -m::clamp(footbrake, -1.f, 0.f);
    handbrake = m::clamp(handbrake, 0.f, 1.f);

    engine::RigidBody* b = body();
    const float along = b ? glm::dot(b->velocity(), object().forward()) * kMsToKmh : 0.f;
    const float kmh = currentSpeed();

    int driven = 0;
    for (const TrafficCarWheel& w : wheels)
        if (w.drive && w.wheel) ++driven;
    // Slots without a wheel are not counted, so the torque is split among wheels that exist: 2000
    // over four gives 500 each. Zero driven wheels gives a share of 0 instead of a division by
    // zero.
    const float share = driven > 0 ? 1.f / static_cast<float>(driven) : 0.f;

    // At topSpeed the drive is cut, but nothing slows the car.
    float motor = along < topSpeed ? accel * fullTorque * share : 0.f;
    float footTorque = 0;
    // At 30 km/h a footbrake of -0.5 puts 2000 N·m on each wheel. At rest with two driven wheels
    // it gives each -125 N·m of motor torque instead. Once reverseSpeed is reached backwards, it
    // adds neither.
    if (brake > 0) {
        if (along > kRolling)
            footTorque = brake * brakeTorque;
        else if (-along < reverseSpeed)
            motor -= brake * reverseTorque * share;
    }

    for (const TrafficCarWheel& slot : wheels) {
        engine::PhysicsWheel* w = slot.wheel.get();
        if (!w) continue;
        w->steerAngle = slot.steer ? steering * maxSteerAngle : 0.f;
        w->motorTorque = slot.drive ? motor : 0.f;
        w->brakeTorque = footTorque;
        // The stronger brake wins rather than the sum, and even a light handbrake cuts the drive
        // on these wheels.
        if (!slot.steer && handbrake > 0) {
            w->brakeTorque = std::max(w->brakeTorque, handbrake * handbrakeTorque);
            w->motorTorque = 0;
        }
    }

    // Converts back to m/s: at 72 km/h, 20 m/s times 50 gives 1000 N along the car's own down
    // axis.
    if (b) b->addForce(-object().up() * (downforce * kmh / kMsToKmh));
}

void TrafficCar::onLateFrame() {
    placeWheelVisuals(wheels);
}

void registerTrafficCarType(engine::TypeRegistry& registry) {
    engine::registerType<TrafficCar>(registry, "TrafficCar")
        .field("wheels", &TrafficCar::wheels)
        .field("maxSteerAngle", &TrafficCar::maxSteerAngle)
        .field("fullTorque", &TrafficCar::fullTorque)
        .field("reverseTorque", &TrafficCar::reverseTorque)
        .field("brakeTorque", &TrafficCar::brakeTorque)
        .field("handbrakeTorque", &TrafficCar::handbrakeTorque)
        .field("topSpeed", &TrafficCar::topSpeed)
        .field("reverseSpeed", &TrafficCar::reverseSpeed)
        .field("downforce", &TrafficCar::downforce);
}
