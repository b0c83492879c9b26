/*
 * Describes the vehicle components to the engine's type registry, tying text names to members of
 * each class. Three kinds of entry are used: a field gives a member pointer, a state gives a
 * function that computes a value from a const object, and an op gives a method to call. Member
 * pointers need the full class definition, which is why each component's header is included.
 * Nothing is created or run here; the function only fills the registry it is passed.
 */
#include "vehicle/vehicle_types.h"

#include "platform/anim/curve_codec.h"
#include "platform/audio/audio_codecs.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry_builder.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_codecs.h"
#include "platform/render/trail.h"
#include "platform/ui/text_label.h"
#include "vehicle/CameraController.h"
#include "vehicle/CarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/CarSounds.h"
#include "vehicle/CustonController.h"
#include "vehicle/Deform.h"
#include "vehicle/DriftManager.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"
#include "vehicle/TyreEffects.h"
#include "vehicle/camshake.h"

// Each block below is one chained expression for one type. The text name and the member pointer
// are separate, so renaming a member in C++ does not require a new text name, while changing the
// text breaks whatever looks it up by the old one.
void registerVehicleTypes(engine::TypeRegistry& registry) {
    using engine::registerType;

    // Inputs, tuning values and live readings such as RPM and currentGear are registered alike as
    // fields. speedClamped is a state instead, because it comes from a call to smoothedSpeed() and
    // not from a member pointer. No entry here points to EngineAudio; the registered link runs the
    // other way, through that type's carController field.
    registerType<CarController>(registry, "CarController")
        .field("playerRB", &CarController::playerRB)
        .field("colliders", &CarController::colliders)
        .field("wheelMeshes", &CarController::wheelMeshes)
        .field("wheelParticles", &CarController::wheelParticles)
        .field("gasInput", &CarController::gasInput)
        .field("brakeInput", &CarController::brakeInput)
        .field("steeringInput", &CarController::steeringInput)
        .field("smokeTemplate", &CarController::smokeTemplate)
        .field("motorPower", &CarController::motorPower)
        .field("brakePower", &CarController::brakePower)
        .field("slipAngle", &CarController::slipAngle)
        .field("speed", &CarController::speed)
        .field("steeringCurve", &CarController::steeringCurve)
        .field("gasPedal", &CarController::gasPedal)
        .field("brakePedal", &CarController::brakePedal)
        .field("leftButton", &CarController::leftButton)
        .field("rightButton", &CarController::rightButton)
        .field("isEngineRunning", &CarController::isEngineRunning)
        .field("RPM", &CarController::RPM)
        .field("redLine", &CarController::redLine)
        .field("idleRPM", &CarController::idleRPM)
        .field("rpmText", &CarController::rpmText)
        .field("gearText", &CarController::gearText)
        .field("rpmNeedle", &CarController::rpmNeedle)
        .field("minNeedleRotation", &CarController::minNeedleRotation)
        .field("maxNeedleRotation", &CarController::maxNeedleRotation)
        .field("currentGear", &CarController::currentGear)
        .field("gearRatios", &CarController::gearRatios)
        .field("differentialRatio", &CarController::differentialRatio)
        .field("currentTorque", &CarController::currentTorque)
        .field("clutch", &CarController::clutch)
        .field("wheelRPM", &CarController::wheelRPM)
        .field("hpToRPMCurve", &CarController::hpToRPMCurve)
        .field("gearState", &CarController::gearState)
        .field("increaseGearRPM", &CarController::increaseGearRPM)
        .field("decreaseGearRPM", &CarController::decreaseGearRPM)
        .field("changeGearTime", &CarController::changeGearTime)
        .field("handrbake", &CarController::handrbake)
        .field("tireTrail", &CarController::tireTrail)
        .field("brakeMaterial", &CarController::brakeMaterial)
        .field("brakingColor", &CarController::brakingColor)
        .field("brakeColorIntensity", &CarController::brakeColorIntensity)
        .field("maxSpeed", &CarController::maxSpeed)
        .state("speedClamped", [](const CarController& c) { return c.smoothedSpeed(); });

    // squealLevel is read through its accessor, so it is offered as a value to look at, while the
    // sounds, volumes and impulse limits around it are plain fields.
    registerType<CarSounds>(registry, "CarSounds")
        .field("wheels", &CarSounds::wheels)
        .field("squealSound", &CarSounds::squealSound)
        .field("squealVolume", &CarSounds::squealVolume)
        .field("peakShare", &CarSounds::peakShare)
        .field("lightImpact", &CarSounds::lightImpact)
        .field("heavyImpact", &CarSounds::heavyImpact)
        .field("minImpulse", &CarSounds::minImpulse)
        .field("hardImpulse", &CarSounds::hardImpulse)
        .field("highRevSound", &CarSounds::highRevSound)
        .field("highRevVolume", &CarSounds::highRevVolume)
        .state("squealLevel", [](const CarSounds& c) { return c.squealLevel(); });

    // Only the four public members are listed. The smoke and skid copies are left out because
    // onStart makes them afresh from the two templates and the wheel list.
    registerType<TyreEffects>(registry, "TyreEffects")
        .field("wheels", &TyreEffects::wheels)
        .field("smokeTemplate", &TyreEffects::smokeTemplate)
        .field("skidTemplate", &TyreEffects::skidTemplate)
        .field("peakShare", &TyreEffects::peakShare);

    // The two ops give scene events a way to press and release the button by name; both only flip
    // isPressed, and the ramp in dampenPress follows in later frames.
    registerType<Mybutton>(registry, "Mybutton")
        .field("isPressed", &Mybutton::isPressed)
        .field("dampenPress", &Mybutton::dampenPress)
        .field("sensitivity", &Mybutton::sensitivity)
        .op("onClickDown", &Mybutton::onClickDown)
        .op("onClickUp", &Mybutton::onClickUp);

    // StartEngine is a routine, unlike the void ops of Mybutton, so the same op call takes both
    // kinds of method. revLimiter is listed with the Limiter settings even though the sound mix
    // does not use it.
    registerType<EngineAudio>(registry, "EngineAudio")
        .field("runningSound", &EngineAudio::runningSound)
        .field("runningMaxVolume", &EngineAudio::runningMaxVolume)
        .field("runningMaxPitch", &EngineAudio::runningMaxPitch)
        .field("reverseSound", &EngineAudio::reverseSound)
        .field("reverseMaxVolume", &EngineAudio::reverseMaxVolume)
        .field("reverseMaxPitch", &EngineAudio::reverseMaxPitch)
        .field("idleSound", &EngineAudio::idleSound)
        .field("idleMaxVolume", &EngineAudio::idleMaxVolume)
        .field("speedRatio", &EngineAudio::speedRatio)
        .field("revLimiter", &EngineAudio::revLimiter)
        .field("LimiterSound", &EngineAudio::LimiterSound)
        .field("LimiterFrequency", &EngineAudio::LimiterFrequency)
        .field("LimiterEngage", &EngineAudio::LimiterEngage)
        .field("isEngineRunning", &EngineAudio::isEngineRunning)
        .field("startingSound", &EngineAudio::startingSound)
        .field("carController", &EngineAudio::carController)
        .op("StartEngine", &EngineAudio::StartEngine);

    // Settings and running values, such as currentScore and isDrifting, are both fields. The
    // routine handle is not: it is offered as a state reduced to true or false, which shows
    // whether a handle is held and not whether the grace routine is still running. Starting and
    // stopping have no ops, since onFrame decides both.
    registerType<DriftManager>(registry, "DriftManager")
        .field("playerRB", &DriftManager::playerRB)
        .field("totalScoreText", &DriftManager::totalScoreText)
        .field("currentScoreText", &DriftManager::currentScoreText)
        .field("factorText", &DriftManager::factorText)
        .field("driftAngleText", &DriftManager::driftAngleText)
        .field("speed", &DriftManager::speed)
        .field("driftAngle", &DriftManager::driftAngle)
        .field("driftFactor", &DriftManager::driftFactor)
        .field("currentScore", &DriftManager::currentScore)
        .field("totalScore", &DriftManager::totalScore)
        .field("isDrifting", &DriftManager::isDrifting)
        .field("minimumSpeed", &DriftManager::minimumSpeed)
        .field("minimumAngle", &DriftManager::minimumAngle)
        .field("driftingDelay", &DriftManager::driftingDelay)
        .field("driftingObject", &DriftManager::driftingObject)
        .field("normalDriftColor", &DriftManager::normalDriftColor)
        .field("nearStopColor", &DriftManager::nearStopColor)
        .field("driftEndedColor", &DriftManager::driftEndedColor)
        // Whether a stopping routine is recorded (it stays recorded until the next drift starts).
        .state("stopDriftingRoutine",
               [](const DriftManager& d) { return static_cast<bool>(d.stopDriftingRoutine); });

    // The vertex lists are public but left out, since onStart fills them from the mesh. filter and
    // coll are listed, yet onStart replaces them with the components found on the object itself,
    // so a value set earlier does not last.
    registerType<Deform>(registry, "Deform")
        .field("deformRadius", &Deform::deformRadius)
        .field("maxDeform", &Deform::maxDeform)
        .field("damageFalloff", &Deform::damageFalloff)
        .field("damageMultiplier", &Deform::damageMultiplier)
        .field("minDamage", &Deform::minDamage)
        .field("collisionSounds", &Deform::collisionSounds)
        .field("filter", &Deform::filter)
        .field("coll", &Deform::coll);

    // Two references and two plain settings; this type has no ops or states.
    registerType<CameraController>(registry, "CameraController")
        .field("player", &CameraController::player)
        .field("playerRB", &CameraController::playerRB)
        .field("Offset", &CameraController::Offset)
        .field("speed", &CameraController::speed);

    // update() starts its routine by the text "FixShakeDelayed", so that text and the op name here
    // should be changed together.
    registerType<camshake>(registry, "camshake")
        .op("update", &camshake::update)
        .op("FixShakeDelayed", &camshake::FixShakeDelayed);

    // Registered by name alone, with no fields, states or ops, so the type can be found but offers
    // no members through the registry.
    registerType<CarControl>(registry, "CarControl");

    // All of the type's data members are listed, though its onFrame uses none of them; dropping an
    // entry would leave scene data that names it without a match.
    registerType<CustonController>(registry, "CustonController")
        .field("target", &CustonController::target)
        .field("WrongPark", &CustonController::WrongPark)
        .field("ad", &CustonController::ad)
        .field("angleDifference", &CustonController::angleDifference)
        .field("nodeAngle", &CustonController::nodeAngle)
        .field("transformAngle", &CustonController::transformAngle)
        .field("stableAngle", &CustonController::stableAngle)
        .field("isIncorrectRotation", &CustonController::isIncorrectRotation);
}
