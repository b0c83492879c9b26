// The vehicle-physics package: the driving settings and the on-screen control state, kept per
// session (platform/core/session.h; a new session starts on simple handling, touch buttons and
// nothing pressed).
//
// SetBehavior picks the handling preset (2 drift: the rear lets go under throttle and
// steering; 3 simple: the rear holds), SetMobileController the on-screen control mode (0 touch
// buttons, 2 steering wheel). Both are read by every VehicleController at each physics step,
// so they apply to whatever is driven from then on, the vehicle on the road included. Values
// the package does not know are refused with a warning and change nothing.
//
// The on-screen controls (mobile_controls.h) write their state into mobileInput(); the
// controllers read the part that the chosen control mode uses.
//
// aids() are the player's driving settings, written by the game's settings: with `tilt` the
// on-screen steering is `tiltSteer` (the device's tilt, -1..1) instead of the buttons or the
// wheel, and those controls are hidden; `autoAccelerate` holds the throttle for the player
// unless a brake (pedal or axis) is held; `leftHanded` and `controlScale` place the on-screen
// controls (MobileControlPlacement); `cameraDistance` scales the chase cameras' distance.
#pragma once

struct VehiclePhysics {
    static constexpr int BehaviorDrift = 2;
    static constexpr int BehaviorSimple = 3;
    static constexpr int ControllerTouchButtons = 0;
    static constexpr int ControllerSteeringWheel = 2;

    static void SetBehavior(int preset);
    static void SetMobileController(int mode);
    static int behavior();
    static int mobileController();

    // What the on-screen controls hold right now.
    struct MobileInput {
        bool throttle = false;  // pedal buttons: both control modes
        bool brake = false;     // brake / reverse pedal
        bool handbrake = false;
        bool left = false;  // steering buttons: touch-button mode only
        bool right = false;
        float wheel = 0;  // steering wheel, -1..1: steering-wheel mode only
    };
    static MobileInput& mobileInput();

    struct DriverAids {
        bool tilt = false;
        float tiltSteer = 0;
        bool autoAccelerate = false;
        bool leftHanded = false;
        float controlScale = 1;
        float cameraDistance = 1;
    };
    static DriverAids& aids();
    // A player's throttle with auto-accelerate applied: `throttle` as the controls give it,
    // `braking` the braking part of them (0, or negative while a brake is held). Without the
    // aid, `throttle`; with it, full throttle unless braking, and then the brake alone.
    static float autoThrottle(float throttle, float braking);
    // Throttle (-1..1, negative = brake/reverse) and steering (-1..1) from the on-screen
    // controls of the current mode.
    static float mobileThrottle();
    static float mobileSteering();
};
