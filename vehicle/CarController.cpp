/*
 * Turns driver input into motor torque, brake torque and steering angles, with a small engine and
 * gearbox model in between. CheckInput settles the signed throttle, the clutch and the brake
 * first, and the later steps read those fields. The clutch carries over between frames: input
 * closes it gradually and the handbrake opens it again in the brake step. Gear changes run as
 * routines beside the frame step and meet it through gearState, currentGear and RPM.
 */
#include "vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail.h"
#include "platform/ui/text_label.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"

namespace math = engine::math;
using engine::need;
using engine::Vec3;

namespace {
const Vec3 kWorldUp{0, 1, 0};
}

// With a red line of 7000, 3500 rpm gives 0.25 off the throttle and 0.5 at full throttle. Reverse
// throttle counts by its size, and the result is not capped at 1.
float CarController::GetSpeedRatio() const {
    return math::clamp(std::fabs(gasInput), 0.5f, 1.f) * RPM / redLine;
}

void CarController::onStart() {
    engine::RigidBody* body = getComponent<engine::RigidBody>();
    // Without a body the reference stays empty, and CheckInput raises the scene error when it
    // needs it.
    playerRB = body ? body->ref<engine::RigidBody>() : engine::Ref<engine::RigidBody>();
    InitiateParticles();
}

void CarController::onFrame() {
    const float dt = deltaTime();

    // Dashboard first: it shows what the engine did last frame.
    const float t = math::clamp01(RPM / (redLine * 1.1f));
    // The dial ends 10% past the red line: with a red line of 7000 the needle stops moving at 7700
    // rpm.
    const float needleAngle = minNeedleRotation + (maxNeedleRotation - minNeedleRotation) * t;
    need(rpmNeedle, "rpmNeedle").setRotation(math::quatFromEuler(Vec3(0, 0, needleAngle)));
    need(rpmText, "rpmText").text = engine::formatNumber(RPM, "0,000") + "rpm";
    need(gearText, "gearText").text =
        gearState == GearState::Neutral ? std::string("N") : engine::decimalText(currentGear + 1);

    engine::PhysicsWheel& rr = need(colliders.RRWheel, "colliders.RRWheel");
    // Wheel turns per minute times circumference, over ten: 600 rpm on a radius of 0.35 gives
    // about 132, and a wheel turning backwards gives a negative value. The keys of steeringCurve
    // must be in this same unit.
    speed = rr.rpm() * rr.radius * 2.f * 3.1415927f / 10.f;
    speedClamped = math::lerp(speedClamped, speed, dt);

    CheckInput();
    ApplyMotor();
    ApplySteering();
    ApplyBrake();
    CheckParticles();
    ApplyWheelPositions();
}

// The order matters: the throttle must be final before the engine start, the exit from neutral and
// the brake choice look at it.
void CarController::CheckInput() {
    engine::Input& input = engine().service<engine::Input>();

    gasInput = input.getAxis("Vertical");
    Mybutton& gas = need(gasPedal, "gasPedal");
    Mybutton& brake = need(brakePedal, "brakePedal");
    // Pedals add to the axis instead of replacing it: an axis of 1 with a dampenPress of 0.5
    // passes 1.5 on to autoThrottle.
    if (gas.isPressed) gasInput += gas.dampenPress;
    if (brake.isPressed) gasInput -= brake.dampenPress;
    // The player's driving aids: auto-accelerate holds the gas unless a brake is held.
    const float axisBraking = std::min(input.getAxis("Vertical"), 0.f);
    // The second argument is the brake demand alone, zero or negative. It keeps a held brake
    // visible even when gas and brake cancel out to 0 in the sum.
    gasInput = VehiclePhysics::autoThrottle(
        gasInput, brake.isPressed ? axisBraking - brake.dampenPress : axisBraking);

    // This class only reads isEngineRunning. While it is 0 a throttle input starts the routine,
    // and CalculateTorque returns no torque until it reaches 1.
    if (gasInput != 0 && isEngineRunning == 0) {
        EngineAudio* audio = getComponent<EngineAudio>();
        if (!audio) throw engine::SceneError("the car has no EngineAudio component");
        startRoutine(audio->StartEngine());
        gearState = GearState::Running;
    }

    steeringInput = input.getAxis("Horizontal");
    Mybutton& right = need(rightButton, "rightButton");
    Mybutton& left = need(leftButton, "leftButton");
    if (VehiclePhysics::aids().tilt) {
        // Tilt takes the place of the on-screen steering buttons (they are hidden meanwhile).
        steeringInput += VehiclePhysics::aids().tiltSteer;
    } else {
        if (right.isPressed) steeringInput += right.dampenPress;
        if (left.isPressed) steeringInput -= left.dampenPress;
    }

    const engine::RigidBody& body = need(playerRB, "playerRB");
    const Vec3 f = object().forward();
    const Vec3 v = body.velocity();
    slipAngle = math::angle(f, v - f);
    // The heading is a unit vector, so this is the signed speed along the car's nose, negative
    // when it rolls backwards.
    const float movingDirection = glm::dot(f, v);

    switch (gearState) {
        case GearState::Changing:
            clutch = 0;
            break;
        case GearState::Running:
        case GearState::CheckingChange:
            // Each frame closes the clutch by the frame time's share of the remaining gap, so from
            // 0 it is about 0.63 after one second. LeftShift acts as a clutch pedal and opens it
            // at once.
            clutch =
                input.getKey(engine::Key::LeftShift) ? 0.f : math::lerp(clutch, 1.f, deltaTime());
            break;
        case GearState::Neutral:
            clutch = 0;
            // The clutch is still 0 in this frame, so the engine free-revs once more before it
            // starts to bite.
            if (gasInput != 0) gearState = GearState::Running;
            break;
    }

    // Throttle against the motion also brakes: rolling forward at 10 with gasInput at -0.6 gives a
    // brakeInput of 0.6. Between -0.5 and 0.5 it only drives, which lets the car pull away in
    // either direction.
    if (movingDirection < -0.5f && gasInput > 0)
        brakeInput = std::fabs(gasInput);
    else if (movingDirection > 0.5f && gasInput < 0)
        brakeInput = std::fabs(gasInput);
    else
        brakeInput = 0;

    handrbake = input.getKey(engine::Key::Space);
}

// Only the rear wheels are driven, and each gets the full torque rather than half. A negative
// throttle turns the sign, so reversing needs no gear of its own.
void CarController::ApplyMotor() {
    currentTorque = CalculateTorque();
    need(colliders.RRWheel, "colliders.RRWheel").motorTorque = currentTorque * gasInput;
    need(colliders.RLWheel, "colliders.RLWheel").motorTorque = currentTorque * gasInput;
}

// Besides returning the torque per unit of throttle, this advances RPM and may change the gear
// state, so it must be called once per frame; a second call would ease the revs twice.
float CarController::CalculateTorque() {
    const float dt = deltaTime();

    // Neutral is entered only from the lowest gear with no throttle. With an idle of 800 that
    // happens below 1000 rpm.
    if (RPM < idleRPM + 200 && gasInput == 0 && currentGear == 0) gearState = GearState::Neutral;

    // A clutch of exactly 0, as with LeftShift held, blocks new changes, since the revs then do
    // not follow the wheels.
    if (gearState == GearState::Running && clutch > 0) {
        // The routine's first step leaves Running, so one frame starts at most one change.
        if (RPM > increaseGearRPM)
            startRoutine(ChangeGear(1));
        else if (RPM < decreaseGearRPM)
            startRoutine(ChangeGear(-1));
    }

    if (isEngineRunning < 1) return 0;

    // A held handbrake declutches (the brake step opens the clutch), and that must hold for
    // this motor step too: the clutch closed a little since, which would drive the first frame
    // of a hold, and every frame at frame times of 0.1 s or more.
    if (clutch < 0.1f || handrbake) {
        // Declutched: free-rev towards the throttle's share of the red line, with some jitter.
        const float target =
            std::max(idleRPM, redLine * gasInput) + engine::random().range(-50, 50);
        // At half throttle with a red line of 7000 the revs drift towards 3500, give or take 50. A
        // negative throttle lets them fall to around idle.
        RPM = math::lerp(RPM, target, dt);
        return 0;
    }

    engine::PhysicsWheel& rr = need(colliders.RRWheel, "colliders.RRWheel");
    engine::PhysicsWheel& rl = need(colliders.RLWheel, "colliders.RLWheel");
    // currentGear must be a valid index here. The ratio serves twice: it turns wheel speed into
    // engine speed below, and multiplies engine torque into wheel torque in the result.
    const float ratio = need(gearRatios, currentGear, "gearRatios");
    // An average of 500 wheel rpm with a ratio of 2 and a differential of 3.5 asks for 3500 engine
    // rpm. The absolute value keeps the revs positive in reverse.
    wheelRPM = std::fabs((rr.rpm() + rl.rpm()) * 0.5f) * ratio * differentialRatio;
    // The floor pulls the revs of a standing car towards idle instead of 0, which matters because
    // the torque divides by RPM. The cap of 1 keeps frames longer than a third of a second from
    // overshooting.
    RPM = math::lerp(RPM, std::max(idleRPM - 100, wheelRPM), std::min(1.f, 3.f * dt));
    // Torque (lb-ft) = horsepower * 5252 / rpm, scaled by the curve's share of the power.
    return clutch * (hpToRPMCurve.evaluate(RPM / redLine) * motorPower / RPM * ratio *
                     differentialRatio * 5252.f);
}

// gearChange is 1 or -1. Each exit must leave gearState at Running or Neutral, or no later change
// could start.
engine::Routine CarController::ChangeGear(int gearChange) {
    gearState = GearState::CheckingChange;
    // Low revs in the lowest gear keep asking for a downshift; it is turned down here without a
    // wait.
    if (currentGear + gearChange < 0) {
        gearState = GearState::Running;
        co_return;
    }
    // The confirmations are deliberately not the mirror of the decisions: an upshift stands
    // unless the revs dropped below the threshold, a downshift unless they rose above it.
    if (gearChange > 0) {
        co_await engine::WaitSeconds{0.7};
        // The top gear is tested only here: with five ratios, an upshift from index 4 waits and
        // then goes back to Running.
        if (RPM < increaseGearRPM || currentGear >= static_cast<int>(gearRatios.size()) - 1) {
            gearState = GearState::Running;
            co_return;
        }
    } else {
        co_await engine::WaitSeconds{0.1};
        if (RPM > decreaseGearRPM || currentGear <= 0) {
            gearState = GearState::Running;
            co_return;
        }
    }
    // In this state CheckInput holds the clutch at 0, so the wheels get no torque during the wait.
    // currentGear moves only after it.
    gearState = GearState::Changing;
    co_await engine::WaitSeconds{changeGearTime};
    currentGear += gearChange;
    // Coming to rest may have put the box in neutral meanwhile; leave it there.
    if (gearState != GearState::Neutral) gearState = GearState::Running;
}

void CarController::ApplySteering() {
    float angle = steeringInput * steeringCurve.evaluate(speed);
    if (slipAngle < 120) {
        // Counter-steer: turn the front wheels towards the direction of travel.
        const Vec3 f = object().forward();
        const Vec3 v = need(playerRB, "playerRB").velocity();
        // Adding the heading gives 0 at rest and softens the effect at low speed: a velocity of 1
        // straight sideways turns the wheels by 45 degrees, not 90.
        angle += math::signedAngle(f, v + f, kWorldUp);
    }
    // Driver steering and counter-steer add up, so 30 and 75 degrees would make 105 without this
    // limit.
    angle = math::clamp(angle, -90.f, 90.f);
    need(colliders.FRWheel, "colliders.FRWheel").steerAngle = angle;
    need(colliders.FLWheel, "colliders.FLWheel").steerAngle = angle;
}

void CarController::ApplyBrake() {
    engine::PhysicsWheel& fr = need(colliders.FRWheel, "colliders.FRWheel");
    engine::PhysicsWheel& fl = need(colliders.FLWheel, "colliders.FLWheel");
    engine::PhysicsWheel& rr = need(colliders.RRWheel, "colliders.RRWheel");
    engine::PhysicsWheel& rl = need(colliders.RLWheel, "colliders.RLWheel");
    // These are shares per wheel: a brakePower of 1000 at half brake puts 350 on each front wheel
    // and 150 on each rear one. Writing them every frame also releases the brakes when brakeInput
    // is 0.
    fr.brakeTorque = brakePower * brakeInput * 0.7f;
    fl.brakeTorque = brakePower * brakeInput * 0.7f;
    rr.brakeTorque = brakePower * brakeInput * 0.3f;
    rl.brakeTorque = brakePower * brakeInput * 0.3f;

    if (brakeMaterial) {
        // The light follows brakeInput, so the handbrake alone does not switch it on.
        if (brakeInput > 0) {
            brakeMaterial->enableKeyword("_EMISSION");
            // The intensity counts doublings: 3 makes the colour eight times as strong.
            brakeMaterial->setColor("_EmissionColor",
                                    brakingColor * math::pow(2.f, brakeColorIntensity));
        } else {
            brakeMaterial->disableKeyword("_EMISSION");
            brakeMaterial->setColor("_EmissionColor", engine::Color::black());
        }
    }

    // Must follow the normal brake writes, because it replaces the rear torques with far larger
    // ones.
    if (handrbake) {
        clutch = 0;
        rr.brakeTorque = brakePower * 1000;
        rl.brakeTorque = brakePower * 1000;
    }
}

void CarController::CheckParticles() {
    struct Entry {
        const engine::Ref<engine::PhysicsWheel>& wheel;
        const engine::Ref<engine::ParticleEmitter>& smoke;
        const engine::Ref<engine::Trail>& trail;
        const char* wheelName;
        const char* smokeName;
        const char* trailName;
    };
    const Entry entries[] = {
        {colliders.FRWheel, wheelParticles.FRWheel, wheelParticles.FRWheelTrail,
         "colliders.FRWheel", "wheelParticles.FRWheel", "wheelParticles.FRWheelTrail"},
        {colliders.FLWheel, wheelParticles.FLWheel, wheelParticles.FLWheelTrail,
         "colliders.FLWheel", "wheelParticles.FLWheel", "wheelParticles.FLWheelTrail"},
        {colliders.RRWheel, wheelParticles.RRWheel, wheelParticles.RRWheelTrail,
         "colliders.RRWheel", "wheelParticles.RRWheel", "wheelParticles.RRWheelTrail"},
        {colliders.RLWheel, wheelParticles.RLWheel, wheelParticles.RLWheelTrail,
         "colliders.RLWheel", "wheelParticles.RLWheel", "wheelParticles.RLWheelTrail"},
    };
    for (const Entry& e : entries) {
        engine::WheelHit hit;
        float slip = 0;
        // A wheel in the air keeps a slip of 0, so its smoke and trail stop. On the ground both
        // directions add up: 0.15 sideways and 0.1 forward pass the 0.2 limit together.
        if (need(e.wheel, e.wheelName).getGroundHit(hit))
            slip = std::fabs(hit.sidewaysSlip) + std::fabs(hit.forwardSlip);
        engine::ParticleEmitter& smoke = need(e.smoke, e.smokeName);
        engine::Trail& trail = need(e.trail, e.trailName);
        if (slip > 0.2f) {
            smoke.play();
            trail.emitting = true;
        } else {
            smoke.stop();
            trail.emitting = false;
        }
    }
}

void CarController::ApplyWheelPositions() {
    UpdateWheel(need(colliders.FRWheel, "colliders.FRWheel"),
                need(wheelMeshes.FRWheel, "wheelMeshes.FRWheel"));
    UpdateWheel(need(colliders.FLWheel, "colliders.FLWheel"),
                need(wheelMeshes.FLWheel, "wheelMeshes.FLWheel"));
    UpdateWheel(need(colliders.RRWheel, "colliders.RRWheel"),
                need(wheelMeshes.RRWheel, "wheelMeshes.RRWheel"));
    UpdateWheel(need(colliders.RLWheel, "colliders.RLWheel"),
                need(wheelMeshes.RLWheel, "wheelMeshes.RLWheel"));
}

void CarController::UpdateWheel(engine::PhysicsWheel& coll, engine::SceneObject& wheelMesh) {
    Vec3 position;
    engine::Quat rotation;
    coll.getWorldPose(position, rotation);
    wheelMesh.setPositionAndRotation(position, rotation);
}

void CarController::InitiateParticles() {
    // The index ties these wheels to their names and to both output arrays below, so all must keep
    // the same order.
    const engine::Ref<engine::PhysicsWheel>* wheels[] = {&colliders.FRWheel, &colliders.FLWheel,
                                                         &colliders.RRWheel, &colliders.RLWheel};
    const char* names[] = {"colliders.FRWheel", "colliders.FLWheel", "colliders.RRWheel",
                           "colliders.RLWheel"};
    // Each copy hangs under its wheel's object, at the tyre's contact patch; it follows the
    // body but does not spin with the wheel.
    auto place = [&](const engine::SceneObject& original, int i) -> engine::SceneObject& {
        engine::PhysicsWheel& wheel = need(*wheels[i], names[i]);
        engine::SceneObject& at = wheel.object();
        return engine().instantiate(original, at.position() - kWorldUp * wheel.radius,
                                    engine::kIdentity, &at);
    };

    // With no template the emitter references stay as they were, and CheckParticles raises a scene
    // error for an empty one.
    if (engine::SceneObject* smoke = smokeTemplate.get()) {
        engine::Ref<engine::ParticleEmitter>* out[] = {
            &wheelParticles.FRWheel, &wheelParticles.FLWheel, &wheelParticles.RRWheel,
            &wheelParticles.RLWheel};
        for (int i = 0; i < 4; ++i) {
            engine::ParticleEmitter* e = place(*smoke, i).getComponent<engine::ParticleEmitter>();
            *out[i] =
                e ? e->ref<engine::ParticleEmitter>() : engine::Ref<engine::ParticleEmitter>();
        }
    }
    if (engine::SceneObject* trailTemplate = tireTrail.get()) {
        engine::Ref<engine::Trail>* out[] = {
            &wheelParticles.FRWheelTrail, &wheelParticles.FLWheelTrail,
            &wheelParticles.RRWheelTrail, &wheelParticles.RLWheelTrail};
        for (int i = 0; i < 4; ++i) {
            engine::Trail* t = place(*trailTemplate, i).getComponent<engine::Trail>();
            *out[i] = t ? t->ref<engine::Trail>() : engine::Ref<engine::Trail>();
        }
    }
}
