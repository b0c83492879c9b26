/*
 * Binds the package's components to the engine's type registry under string names. Each
 * registerType call starts a chain for one class, in which field ties a key to a data member and
 * op ties one to a method. The chains do not depend on one another; they share only the registry
 * passed in, and the traffic types are added to it by their own functions at the end. The member
 * pointers need complete classes, which is why every component's header is included.
 */
#include "platform/packages/packages_types.h"

#include "platform/audio/audio_source.h"
#include "platform/core/registry_builder.h"
#include "platform/packages/character_controller.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/driving_hud.h"
#include "platform/packages/hud_moment.h"
#include "platform/packages/mobile_controls.h"
#include "platform/packages/road_recovery.h"
#include "platform/packages/touch_joystick.h"
#include "platform/packages/traffic_car.h"
#include "platform/packages/traffic_route.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/physics_wheel.h"

// Run this before anything looks these types up by name. A new component needs its header above
// and a chain here, and only members accessible from outside the class can be bound this way.
void registerPackageTypes(engine::TypeRegistry& registry) {
    using engine::registerType;

    // The compiler checks the member pointers but not the strings: renaming a member breaks the
    // build here, while a misspelt key compiles without notice.
    registerType<VehicleController>(registry, "VehicleController")
        .field("wheels", &VehicleController::wheels)
        .field("maxMotorTorque", &VehicleController::maxMotorTorque)
        .field("maxBrakeTorque", &VehicleController::maxBrakeTorque)
        .field("handbrakeTorque", &VehicleController::handbrakeTorque)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .field("steerSpeed", &VehicleController::steerSpeed)
        .field("topSpeed", &VehicleController::topSpeed)
        .field("reverseSpeed", &VehicleController::reverseSpeed)
        .field("downforce", &VehicleController::downforce)
        .field("stability", &VehicleController::stability)
        .field("tractionSlip", &VehicleController::tractionSlip)
        .field("driftRearGrip", &VehicleController::driftRearGrip)
        .field("handbrakeRearGrip", &VehicleController::handbrakeRearGrip)
        .field("driftMinSpeed", &VehicleController::driftMinSpeed)
        .field("driftStability", &VehicleController::driftStability);

    // snap is a method, so it goes through op instead of field. Units differ between types:
    // fovFullSpeed is in metres per second, so its default of 40 is 144 km/h, whereas EngineNote's
    // gearSpeeds are in km/h.
    registerType<ChaseCamera>(registry, "ChaseCamera")
        .field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("pitch", &ChaseCamera::pitch)
        .field("followSpeed", &ChaseCamera::followSpeed)
        .field("turnSpeed", &ChaseCamera::turnSpeed)
        .op("snap", &ChaseCamera::snap)
        .field("lookAhead", &ChaseCamera::lookAhead)
        .field("fovBoost", &ChaseCamera::fovBoost)
        .field("fovFullSpeed", &ChaseCamera::fovFullSpeed);

    // The member is a plain int, not the enum. A value outside 0 to 4 matches no case in set(), so
    // such a button records that it is held but drives no input.
    registerType<VehicleTouchButton>(registry, "VehicleTouchButton")
        .field("action", &VehicleTouchButton::action);
    // With the default maxAngle of 200, a turn of 50 degrees steers 0.25, and full lock springs
    // back in half a second at 400 degrees per second. A maxAngle of 0 yields no steering.
    registerType<VehicleSteeringWheel>(registry, "VehicleSteeringWheel")
        .field("maxAngle", &VehicleSteeringWheel::maxAngle)
        .field("returnSpeed", &VehicleSteeringWheel::returnSpeed);

    registerType<MobileControlLayout>(registry, "MobileControlLayout")
        .field("touchButtons", &MobileControlLayout::touchButtons)
        .field("steeringWheel", &MobileControlLayout::steeringWheel)
        .field("followsControlMode", &MobileControlLayout::followsControlMode);
    // Used only in the left-handed layout, where the control takes the mirrored x of its partner.
    // For two controls to trade places each must name the other, and both need this component: at
    // scale 1, x positions of -100 and -260 become 260 and 100. Without a partner the control
    // mirrors its own x.
    registerType<MobileControlPlacement>(registry, "MobileControlPlacement")
        .field("swapWith", &MobileControlPlacement::swapWith);
    registerType<MobileControlChoice>(registry, "MobileControlChoice")
        .field("wheelButton", &MobileControlChoice::wheelButton)
        .field("touchButton", &MobileControlChoice::touchButton);
    registerType<SpeedReadout>(registry, "SpeedReadout").field("label", &SpeedReadout::label);
    // label refers to the text component itself, hideWhenNone to a whole object. Either may stay
    // unset, as onFrame checks both.
    registerType<TagCounter>(registry, "TagCounter")
        .field("tag", &TagCounter::tag)
        .field("label", &TagCounter::label)
        .field("hideWhenNone", &TagCounter::hideWhenNone);
    // gearSpeeds must ascend, since revs() stops at the first entry above the current speed and
    // never picks one lower than its predecessor. Both layers are optional; without idleLayer the
    // main loop carries the full load volume at a standstill.
    registerType<EngineNote>(registry, "EngineNote")
        .field("gearSpeeds", &EngineNote::gearSpeeds)
        .field("idlePitch", &EngineNote::idlePitch)
        .field("topPitch", &EngineNote::topPitch)
        .field("volume", &EngineNote::volume)
        .field("idleLayer", &EngineNote::idleLayer)
        .field("highLayer", &EngineNote::highLayer);
    // The order of tags matters only with inTagOrder; otherwise the nearest object across all of
    // them wins.
    registerType<NavigationArrow>(registry, "NavigationArrow")
        .field("tags", &NavigationArrow::tags)
        .field("needle", &NavigationArrow::needle)
        .field("content", &NavigationArrow::content)
        .field("inTagOrder", &NavigationArrow::inTagOrder);

    // turnSpeed is also a key of ChaseCamera and CharacterController, but each chain binds its own
    // class's member.
    registerType<WaypointMover>(registry, "WaypointMover")
        .field("points", &WaypointMover::points)
        .field("movementSpeed", &WaypointMover::movementSpeed)
        .field("turnSpeed", &WaypointMover::turnSpeed)
        .field("loop", &WaypointMover::loop);

    registerType<CharacterController>(registry, "CharacterController")
        .field("view", &CharacterController::view)
        .field("walkSpeed", &CharacterController::walkSpeed)
        .field("runSpeed", &CharacterController::runSpeed)
        .field("turnSpeed", &CharacterController::turnSpeed)
        .field("stepHeight", &CharacterController::stepHeight)
        .field("groundReach", &CharacterController::groundReach)
        .field("fallSpeed", &CharacterController::fallSpeed)
        .field("walkParameter", &CharacterController::walkParameter);
    // Only one list applies at a time: duringFilm comes before onFoot, and onFoot before withHud.
    // An empty tag switches its moment off, and an unset hud means withHud is never held back.
    registerType<HudMoment>(registry, "HudMoment")
        .field("filmTag", &HudMoment::filmTag)
        .field("onFootTag", &HudMoment::onFootTag)
        .field("duringFilm", &HudMoment::duringFilm)
        .field("onFoot", &HudMoment::onFoot)
        .field("hud", &HudMoment::hud)
        .field("withHud", &HudMoment::withHud);
    registerType<RoadRecovery>(registry, "RoadRecovery")
        .field("route", &RoadRecovery::route)
        .field("routeName", &RoadRecovery::routeName)
        .field("fade", &RoadRecovery::fade)
        .field("fallDepth", &RoadRecovery::fallDepth)
        .field("upsideDownTime", &RoadRecovery::upsideDownTime)
        .field("stuckTime", &RoadRecovery::stuckTime)
        .field("stuckSpeed", &RoadRecovery::stuckSpeed)
        .field("fadeDelay", &RoadRecovery::fadeDelay)
        .field("lift", &RoadRecovery::lift);
    registerType<TouchJoystick>(registry, "TouchJoystick")
        .field("base", &TouchJoystick::base)
        .field("knob", &TouchJoystick::knob)
        .field("radius", &TouchJoystick::radius)
        .field("deadZone", &TouchJoystick::deadZone)
        .field("horizontalAxis", &TouchJoystick::horizontalAxis)
        .field("verticalAxis", &TouchJoystick::verticalAxis);

    // The traffic car's types register here too (one line, next to the others).
    registerTrafficCarType(registry);
    // Receives the same registry, so a single call to registerPackageTypes covers the traffic
    // types too.
    registerTrafficRouteType(registry);
}
