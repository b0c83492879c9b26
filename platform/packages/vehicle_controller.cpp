/*
 * Turns pedal, steering and handbrake input into wheel torques, steering angles and tyre grip.
 * Each physics step merges and clamps the inputs, lets the chassis speed choose between driving
 * and braking, applies the preset's slip and grip rules, then writes the wheels and finally pushes
 * on the body. The sideways stiffness captured from the wheels is the state that steps scale and
 * release() writes back, so a capture has to come before a step first writes to the wheels.
 */
#include "platform/packages/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"

namespace m = engine::math;

namespace {
constexpr float kMsToKmh = 3.6f;
// Below this the pedal counts as "moving the other way": brake first, then drive.
constexpr float kStandstill = 1.f;  // km/h
}  // namespace

engine::RigidBody* VehicleController::body() const {
    return body_.of(object(), engine().structureVersion());
}

// Takes the full velocity, so sideways and vertical motion count too: a pure sideways slide at 10
// m/s reads 36 km/h here and 0 in forwardSpeed().
float VehicleController::speed() const {
    engine::RigidBody* b = body();
    return b ? m::magnitude(b->velocity()) * kMsToKmh : 0.f;
}

float VehicleController::forwardSpeed() const {
    engine::RigidBody* b = body();
    return b ? glm::dot(b->velocity(), object().forward()) * kMsToKmh : 0.f;
}

// The step multiplies this stored base, not the wheel's current stiffness; otherwise a drift
// factor of 0.7 would compound to 0.49 after two steps. Slots without a wheel keep 1 so that
// indices still match `wheels`.
void VehicleController::captureGrip() {
    baseSideStiffness_.assign(wheels.size(), 1.f);
    for (size_t i = 0; i < wheels.size(); ++i)
        if (engine::PhysicsWheel* w = wheels[i].wheel.get())
            baseSideStiffness_[i] = w->sidewaysFriction.stiffness;
}

void VehicleController::onStart() {
    captureGrip();
}

void VehicleController::onShow() {
    if (baseSideStiffness_.size() != wheels.size() && started()) captureGrip();
}

void VehicleController::release() {
    for (size_t i = 0; i < wheels.size(); ++i) {
        engine::PhysicsWheel* w = wheels[i].wheel.get();
        if (!w) continue;
        w->motorTorque = 0;
        w->brakeTorque = 0;
        w->steerAngle = 0;
        // The list can have grown since the capture, so the index is checked against the stored
        // bases.
        if (i < baseSideStiffness_.size()) w->sidewaysFriction.stiffness = baseSideStiffness_[i];
    }
    throttle_ = steer_ = steerSmoothed_ = 0;
    drifting_ = false;
}

void VehicleController::onHide() {
    release();
}

void VehicleController::onPhysicsStep() {
    engine::RigidBody* b = body();
    if (!b) return;
    if (baseSideStiffness_.size() != wheels.size()) captureGrip();

    auto& input = engine().service<engine::Input>();
    // Axis ids belong to one Input service, so they are looked up again if the service is a
    // different object.
    if (input_ != &input) {
        input_ = &input;
        vertical_ = input.axisId("Vertical");
        horizontal_ = input.axisId("Horizontal");
    }
    const float axis = input.getAxis(vertical_);
    // Zero or negative, as autoThrottle() expects. Axis -0.5 with the brake button held gives
    // -1.5, which the clamp below turns into -1.
    const float braking = std::min(axis, 0.f) - (VehiclePhysics::mobileInput().brake ? 1.f : 0.f);
    throttle_ = m::clamp(
        VehiclePhysics::autoThrottle(axis + VehiclePhysics::mobileThrottle(), braking), -1.f, 1.f);
    steer_ = m::clamp(input.getAxis(horizontal_) + VehiclePhysics::mobileSteering(), -1.f, 1.f);
    const bool handbrake =
        VehiclePhysics::mobileInput().handbrake || input.getKey(engine::Key::Space);

    const float h = deltaTime();
    const float kmh = speed();
    const float along = forwardSpeed();
    // Moves by at most steerSpeed * h: at 5 per second and a 0.02 s step that is 0.1, so straight
    // to full lock takes ten steps.
    steerSmoothed_ = m::moveTowards(steerSmoothed_, steer_, steerSpeed * h);
    // With the default values, 90 km/h is halfway to topSpeed and allows 21 degrees. A topSpeed of
    // 0 would divide by zero, so it uses maxSteerAngle.
    const float steerLimit =
        m::lerp(maxSteerAngle, highSpeedSteerAngle, topSpeed > 0 ? kmh / topSpeed : 0.f);

    // Pedal: drive in the pedal's direction, or brake while still rolling the other way.
    float motor = 0, brake = 0;
    if (throttle_ > 0) {
        if (along < -kStandstill)
            brake = throttle_ * maxBrakeTorque;
        else if (along < topSpeed)
            motor = throttle_ * maxMotorTorque;
    } else if (throttle_ < 0) {
        // Brake torque is positive, hence the negated throttle, while reverse drive keeps its
        // minus sign. Full reverse pedal gives 3000 of brake at 20 km/h forward, but a motor
        // torque of -900 at 0.5 km/h.
        if (along > kStandstill)
            brake = -throttle_ * maxBrakeTorque;
        else if (-along < reverseSpeed)
            motor = throttle_ * maxMotorTorque;
    }

    const bool drift = VehiclePhysics::behavior() == VehiclePhysics::BehaviorDrift;
    // Simple preset: traction control. Power is cut while a driven tyre slides sideways or
    // spins, so the rear never gets pushed out.
    if (!drift && motor > 0) {
        for (const VehicleWheel& slot : wheels) {
            engine::PhysicsWheel* w = slot.wheel.get();
            engine::WheelHit hit;
            if (!w || !slot.drive || !w->getGroundHit(hit)) continue;
            if (std::fabs(hit.sidewaysSlip) > tractionSlip || hit.forwardSlip < -0.3f) {
                // One motor value serves all driven wheels, so one slipping tyre cuts them all.
                // Stopping at the first applies the cut once, 900 to 180, however many slip.
                motor *= 0.2f;
                break;
            }
        }
    }
    drifting_ = drift && throttle_ > 0.1f && std::fabs(steer_) > 0.1f && kmh > driftMinSpeed;
    float rearGrip = 1.f;
    // The handbrake is tested first, so its lower grip wins even when drifting_ is also true.
    if (drift && handbrake)
        rearGrip = handbrakeRearGrip;
    else if (drifting_)
        rearGrip = driftRearGrip;

    for (size_t i = 0; i < wheels.size(); ++i) {
        engine::PhysicsWheel* w = wheels[i].wheel.get();
        if (!w) continue;
        const VehicleWheel& slot = wheels[i];
        w->motorTorque = slot.drive ? motor : 0.f;
        w->brakeTorque = brake;
        // Anti-lock: let go of a wheel that slides past its grip peak until it rolls again.
        engine::WheelHit hit;
        if (brake > 0 && w->getGroundHit(hit) && hit.forwardSlip > w->forwardFriction.extremumSlip)
            w->brakeTorque = 0;
        w->steerAngle = slot.steer ? steerSmoothed_ * steerLimit : 0.f;
        w->sidewaysFriction.stiffness = baseSideStiffness_[i] * (slot.steer ? 1.f : rearGrip);
        // Comes after the anti-lock so that a wheel just let go is still held by the handbrake.
        if (!slot.steer && handbrake) {
            w->brakeTorque = std::max(w->brakeTorque, handbrakeTorque);
            w->motorTorque = 0;
        }
    }

    // Downforce keeps the car planted as speed builds; the simple preset also damps yaw.
    const engine::Vec3 up = object().up();
    // Dividing by kMsToKmh returns to m/s: at 72 km/h the default gives 30 * 20 = 600 N along the
    // chassis' own down direction.
    b->addForce(-up * (downforce * kmh / kMsToKmh));
    // Drift keeps a little of the damping so a slide can be caught.
    const float damping = drift ? stability * driftStability : stability;
    const float yawRate = glm::dot(b->angularVelocity(), up);
    // Scaling by mass makes heavy and light vehicles settle alike. By default the drift preset
    // keeps 0.6 * 0.3 = 0.18 of damping.
    b->addTorque(-up * (yawRate * damping * b->mass));
}

void VehicleController::onLateFrame() {
    placeWheelVisuals(wheels);
}
