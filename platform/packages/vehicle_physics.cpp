/*
 * Keeps the driving settings, the held on-screen controls and the driver aids in one record per
 * session, and derives throttle and steering from them. Every function reaches that record through
 * settings(), so a change made through a setter or a returned reference shows in the next read.
 */
#include "platform/packages/vehicle_physics.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/session.h"

// The session's driving settings.
struct DrivingSettings {
    int behavior = VehiclePhysics::BehaviorSimple;
    int controller = VehiclePhysics::ControllerTouchButtons;
    VehiclePhysics::MobileInput input;
    VehiclePhysics::DriverAids aids;
};

namespace {

// Looked up on each call and not cached, so a change of current session takes effect at once.
DrivingSettings& settings() {
    return engine::Session::current().part<DrivingSettings>();
}

}  // namespace

void VehiclePhysics::SetBehavior(int preset) {
    if (preset != BehaviorDrift && preset != BehaviorSimple) {
        engine::log::warning("VehiclePhysics: unknown behaviour preset " + std::to_string(preset));
        return;
    }
    settings().behavior = preset;
}

void VehiclePhysics::SetMobileController(int mode) {
    if (mode != ControllerTouchButtons && mode != ControllerSteeringWheel) {
        engine::log::warning("VehiclePhysics: unknown mobile control mode " + std::to_string(mode));
        return;
    }
    settings().controller = mode;
}

int VehiclePhysics::behavior() {
    return settings().behavior;
}
int VehiclePhysics::mobileController() {
    return settings().controller;
}
VehiclePhysics::MobileInput& VehiclePhysics::mobileInput() {
    return settings().input;
}
VehiclePhysics::DriverAids& VehiclePhysics::aids() {
    return settings().aids;
}

float VehiclePhysics::autoThrottle(float throttle, float braking) {
    if (!settings().aids.autoAccelerate) return throttle;
    // Braking replaces the automatic full throttle instead of adding to it: -0.4 gives -0.4, not
    // 0.6. The result is not clamped here; VehicleController does that.
    return braking < 0 ? braking : 1.f;
}

float VehiclePhysics::mobileThrottle() {
    const MobileInput& in = settings().input;
    // Both pedals held cancel out to 0.
    return (in.throttle ? 1.f : 0.f) - (in.brake ? 1.f : 0.f);
}

float VehiclePhysics::mobileSteering() {
    const MobileInput& in = settings().input;
    // Tilt is tested first, so it overrides both control modes.
    if (settings().aids.tilt) return settings().aids.tiltSteer;
    if (settings().controller == ControllerSteeringWheel) return in.wheel;
    return (in.right ? 1.f : 0.f) - (in.left ? 1.f : 0.f);
}
