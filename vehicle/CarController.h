// CarController: the game's own car. Reads throttle, brake and steering (keys plus on-screen
// pedals), runs a small engine model (revs, clutch, torque curve) with an automatic gearbox,
// and writes torques, brakes and steering angles to four physics wheels once per rendered
// frame; those values stay on the wheels for every physics step until the next frame.
//
// Contract:
// - Everything happens in the frame step, in a fixed order: needle, rev text, gear text,
//   speed, then input, motor, steering, brakes, tyre effects, wheel meshes. The dashboard
//   therefore shows the previous frame's engine speed.
// - The first non-zero throttle starts the EngineAudio start routine on the same object; the
//   controller owns that routine, so it stops with the controller and freezes at time scale 0.
// - Gear changes are routines owned by the controller (ChangeGear); a new one can start only
//   when the state is back at Running.
// - Scene-filled references the car needs (wheels, pedals, labels, needle, gear ratios) end
//   the frame step with a logged scene error when missing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/anim/curve.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/render/material.h"

namespace engine {
class PhysicsWheel;
class ParticleEmitter;
class RigidBody;
class SceneObject;
class TextLabel;
class Trail;
}  // namespace engine

class EngineAudio;
class Mybutton;

// The four physics wheels, front right first.
struct WheelColliders {
    engine::Ref<engine::PhysicsWheel> FRWheel;
    engine::Ref<engine::PhysicsWheel> FLWheel;
    engine::Ref<engine::PhysicsWheel> RRWheel;
    engine::Ref<engine::PhysicsWheel> RLWheel;

    template <class R>
    static void describe(R& r) {
        r.field("FRWheel", &WheelColliders::FRWheel);
        r.field("FLWheel", &WheelColliders::FLWheel);
        r.field("RRWheel", &WheelColliders::RRWheel);
        r.field("RLWheel", &WheelColliders::RLWheel);
    }
};

// The visible wheel meshes, in the same order.
struct WheelMeshes {
    engine::Ref<engine::SceneObject> FRWheel;
    engine::Ref<engine::SceneObject> FLWheel;
    engine::Ref<engine::SceneObject> RRWheel;
    engine::Ref<engine::SceneObject> RLWheel;

    template <class R>
    static void describe(R& r) {
        r.field("FRWheel", &WheelMeshes::FRWheel);
        r.field("FLWheel", &WheelMeshes::FLWheel);
        r.field("RRWheel", &WheelMeshes::RRWheel);
        r.field("RLWheel", &WheelMeshes::RLWheel);
    }
};

// Per-wheel tyre smoke and skid trails, made at start from the templates.
struct WheelParticles {
    engine::Ref<engine::ParticleEmitter> FRWheel;
    engine::Ref<engine::ParticleEmitter> FLWheel;
    engine::Ref<engine::ParticleEmitter> RRWheel;
    engine::Ref<engine::ParticleEmitter> RLWheel;
    engine::Ref<engine::Trail> FRWheelTrail;
    engine::Ref<engine::Trail> FLWheelTrail;
    engine::Ref<engine::Trail> RRWheelTrail;
    engine::Ref<engine::Trail> RLWheelTrail;

    template <class R>
    static void describe(R& r) {
        r.field("FRWheel", &WheelParticles::FRWheel);
        r.field("FLWheel", &WheelParticles::FLWheel);
        r.field("RRWheel", &WheelParticles::RRWheel);
        r.field("RLWheel", &WheelParticles::RLWheel);
        r.field("FRWheelTrail", &WheelParticles::FRWheelTrail);
        r.field("FLWheelTrail", &WheelParticles::FLWheelTrail);
        r.field("RRWheelTrail", &WheelParticles::RRWheelTrail);
        r.field("RLWheelTrail", &WheelParticles::RLWheelTrail);
    }
};

enum class GearState : int32_t {
    Neutral = 0,         // no gear engaged, clutch held open, gear text "N"
    Running = 1,         // gear engaged, clutch closing, changes may start
    CheckingChange = 2,  // a change waits to be confirmed, clutch keeps closing
    Changing = 3,        // a confirmed change is under way, clutch held open
};

class CarController : public engine::Component {
  public:
    engine::Ref<engine::RigidBody> playerRB;
    WheelColliders colliders;
    WheelMeshes wheelMeshes;
    WheelParticles wheelParticles;
    float gasInput = 0;
    float brakeInput = 0;
    float steeringInput = 0;
    engine::Ref<engine::SceneObject> smokeTemplate;
    float motorPower = 0;
    float brakePower = 0;
    float slipAngle = 0;
    float speed = 0;
    engine::Curve steeringCurve;
    engine::Ref<Mybutton> gasPedal;
    engine::Ref<Mybutton> brakePedal;
    engine::Ref<Mybutton> leftButton;
    engine::Ref<Mybutton> rightButton;
    int isEngineRunning = 0;
    float RPM = 0;
    float redLine = 0;
    float idleRPM = 0;
    engine::Ref<engine::TextLabel> rpmText;
    engine::Ref<engine::TextLabel> gearText;
    engine::Ref<engine::SceneObject> rpmNeedle;
    float minNeedleRotation = 0;
    float maxNeedleRotation = 0;
    int currentGear = 0;
    std::vector<float> gearRatios;
    float differentialRatio = 0;
    float currentTorque = 0;
    float clutch = 0;
    float wheelRPM = 0;
    engine::Curve hpToRPMCurve;
    GearState gearState = GearState::Neutral;
    float increaseGearRPM = 0;
    float decreaseGearRPM = 0;
    float changeGearTime = 0.5f;
    bool handrbake = false;
    engine::Ref<engine::SceneObject> tireTrail;
    engine::MaterialPtr brakeMaterial;
    engine::Color brakingColor;
    float brakeColorIntensity = 0;
    // Declared for scenes; nothing reads it.
    float maxSpeed = 0;

    // The engine sound's input: the throttle's share (at least half) of revs over the red line.
    float GetSpeedRatio() const;
    // `speed` blended towards by the frame time each frame; nothing of the game reads it.
    float smoothedSpeed() const { return speedClamped; }

    void onStart() override;
    void onFrame() override;

  private:
    void CheckInput();
    void ApplyMotor();
    float CalculateTorque();
    engine::Routine ChangeGear(int gearChange);
    void ApplySteering();
    void ApplyBrake();
    void CheckParticles();
    void ApplyWheelPositions();
    void UpdateWheel(engine::PhysicsWheel& coll, engine::SceneObject& wheelMesh);
    void InitiateParticles();

    float speedClamped = 0;
};
