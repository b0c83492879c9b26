// A drivable test car, shared by the vehicle tests and benchmarks: a chassis with four physics
// wheels, the car controller with its engine sound, pedals, dashboard labels and tyre-effect
// templates, on an optional flat ground.
#pragma once

#include <memory>
#include <string>

#include "platform/anim/anim_types.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/packages/traffic_car.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/render/material.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_types.h"
#include "platform/render/trail.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "vehicle/CarController.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"
#include "vehicle/vehicle_types.h"

namespace testsupport {

// The types the car and its scene use.
inline void registerCarTypes(engine::TypeRegistry& reg) {
    // A test session starts with an empty type registry, so a test calls this before buildCar. The
    // groups match what buildCar adds: sounds, labels, wheels, particle and trail templates, the
    // controller.
    engine::registerRenderTypes(reg);
    engine::registerAudioTypes(reg);
    engine::registerAnimTypes(reg);
    engine::registerUiTypes(reg);
    engine::registerPhysicsTypes(reg);
    registerTrafficCarType(reg);
    registerVehicleTypes(reg);
}

// Handles to what buildCar made, for tests to drive and inspect. The raw pointers own nothing and
// hold only while the scene keeps those objects; copying a Car copies handles, not the car.
struct Car {
    engine::SceneObject* root = nullptr;
    CarController* controller = nullptr;
    EngineAudio* audio = nullptr;
    engine::RigidBody* body = nullptr;
    engine::PhysicsWheel* wheels[4] = {};  // FR, FL, RR, RL
    // Same index as wheels: meshes[2] goes with wheels[2], the rear right.
    engine::SceneObject* meshes[4] = {};
    Mybutton* gas = nullptr;
    Mybutton* brake = nullptr;
    Mybutton* left = nullptr;
    Mybutton* right = nullptr;
    engine::TextLabel* rpmText = nullptr;
    engine::TextLabel* gearText = nullptr;
    engine::SceneObject* needle = nullptr;
    engine::AudioSource* idle = nullptr;
    engine::AudioSource* running = nullptr;
    engine::AudioSource* reverse = nullptr;
    engine::AudioSource* starting = nullptr;
    // The same material object the controller holds as brakeMaterial, so a change made through
    // either is seen through both.
    engine::MaterialPtr brakeLight;
};

// With ground off, buildCar adds no floor. With templates off, the controller's smokeTemplate and
// tireTrail stay unset, which gives a car without tyre effects.
struct CarOptions {
    bool ground = true;
    engine::Vec3 position{0, 0.5f, 0};
    bool templates = true;
};

// Puts the source on a child object of its own, with a clip named after it. The loop flag also
// decides playOnStart: looping sources start with the scene, while a one-shot waits until
// something plays it.
inline engine::AudioSource& loopSource(engine::Engine& e, engine::SceneObject& parent,
                                       const char* name, bool loop) {
    engine::SceneObject& o = e.createObject(name, &parent);
    auto& s = o.addComponent<engine::AudioSource>();
    s.clip = engine::AudioClip::named(std::string("test_") + name, 2.f);
    s.loop = loop;
    s.playOnStart = loop;
    return s;
}

// Returns the new component, not the object that carries it.
template <class T>
T& labelled(engine::Engine& e, engine::SceneObject* parent, const char* name) {
    return e.createObject(name, parent).addComponent<T>();
}

// Builds the car (and the ground) into the scene being built.
inline Car buildCar(engine::Engine& e, const CarOptions& opt = {}) {
    using engine::Vec3;
    Car car;
    if (opt.ground) {
        engine::SceneObject& ground = e.createObject("Ground");
        auto& box = ground.addComponent<engine::BoxCollider>();
        box.size = {400, 1, 400};
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0; the default car
        // position puts the root 0.5 above it.
        box.center = {0, -0.5f, 0};
    }

    engine::SceneObject& root = e.createObject("Car");
    root.setPosition(opt.position);
    car.root = &root;
    car.body = &root.addComponent<engine::RigidBody>();
    car.body->mass = 1200;
    // Below the chassis box, which spans 0.35 to 0.85 in the same local space; a low centre of
    // mass makes the car harder to roll over.
    car.body->centerOfMass = {0, 0.2f, 0};
    auto& chassis = root.addComponent<engine::BoxCollider>();
    chassis.size = {1.6f, 0.5f, 4.f};
    chassis.center = {0, 0.6f, 0};

    // Positive x is right and positive z is front. This order must match names and the index
    // comment in Car, as the controller's lists are filled from it.
    const Vec3 anchors[4] = {
        {0.8f, 0, 1.3f}, {-0.8f, 0, 1.3f}, {0.8f, 0, -1.3f}, {-0.8f, 0, -1.3f}};
    const char* names[4] = {"FR", "FL", "RR", "RL"};
    for (int i = 0; i < 4; ++i) {
        engine::SceneObject& w = e.createObject(std::string("Wheel") + names[i], &root);
        w.setLocalPosition(anchors[i]);
        car.wheels[i] = &w.addComponent<engine::PhysicsWheel>();
        // A child of the root, not of its wheel, so it does not follow the wheel by parenting.
        car.meshes[i] = &e.createObject(std::string("Mesh") + names[i], &root);
    }

    engine::SceneObject& ui = e.createObject("Dashboard");
    car.gas = &labelled<Mybutton>(e, &ui, "Gas");
    car.brake = &labelled<Mybutton>(e, &ui, "Brake");
    car.left = &labelled<Mybutton>(e, &ui, "Left");
    car.right = &labelled<Mybutton>(e, &ui, "Right");
    car.rpmText = &labelled<engine::TextLabel>(e, &ui, "Rpm");
    car.gearText = &labelled<engine::TextLabel>(e, &ui, "Gear");
    car.needle = &e.createObject("Needle", &ui);

    // Both stay null without templates, and the assignments to the controller below are then
    // skipped.
    engine::SceneObject* smoke = nullptr;
    engine::SceneObject* trail = nullptr;
    if (opt.templates) {
        smoke = &e.createObject("SmokeTemplate");
        // Far below the ground and switched off, so the templates themselves show no effect near
        // the car.
        smoke->setPosition({0, -50, 0});
        smoke->addComponent<engine::ParticleEmitter>().playOnStart = false;
        trail = &e.createObject("TrailTemplate");
        trail->setPosition({0, -50, 0});
        trail->addComponent<engine::Trail>().emitting = false;
    }

    car.idle = &loopSource(e, root, "Idle", true);
    car.running = &loopSource(e, root, "Running", true);
    car.reverse = &loopSource(e, root, "Reverse", true);
    car.starting = &loopSource(e, root, "Start", false);

    // Comes after the wheels, pedals, labels and sounds because its fields refer to them.
    auto& c = root.addComponent<CarController>();
    car.controller = &c;
    c.colliders = {
        car.wheels[0]->ref<engine::PhysicsWheel>(), car.wheels[1]->ref<engine::PhysicsWheel>(),
        car.wheels[2]->ref<engine::PhysicsWheel>(), car.wheels[3]->ref<engine::PhysicsWheel>()};
    c.wheelMeshes = {car.meshes[0]->ref(), car.meshes[1]->ref(), car.meshes[2]->ref(),
                     car.meshes[3]->ref()};
    if (smoke) c.smokeTemplate = smoke->ref();
    if (trail) c.tireTrail = trail->ref();
    c.motorPower = 60;
    c.brakePower = 1500;
    c.steeringCurve = engine::Curve{{0, 35, 0, 0}, {300, 8, 0, 0}};
    c.gasPedal = car.gas->ref<Mybutton>();
    c.brakePedal = car.brake->ref<Mybutton>();
    c.leftButton = car.left->ref<Mybutton>();
    c.rightButton = car.right->ref<Mybutton>();
    c.redLine = 7000;
    c.idleRPM = 1000;
    c.rpmText = car.rpmText->ref<engine::TextLabel>();
    c.gearText = car.gearText->ref<engine::TextLabel>();
    c.rpmNeedle = car.needle->ref();
    // The minimum is the larger number: the needle's range runs downward through 240, so code
    // using it must not assume min < max.
    c.minNeedleRotation = 120;
    c.maxNeedleRotation = -120;
    c.gearRatios = {3.2f, 2.1f, 1.5f, 1.15f, 0.9f};
    c.differentialRatio = 3.4f;
    c.hpToRPMCurve = engine::Curve{{0, 0.4f, 0, 0}, {0.8f, 1, 0, 0}, {1.1f, 0.8f, 0, 0}};
    // The gap between the shift points prevents hunting. Changing from first to second at 5000
    // gives 5000 * 2.1 / 3.2, about 3281, at the same wheel speed, still above the 2000 for
    // shifting down. Keep that margin when changing gearRatios.
    c.increaseGearRPM = 5000;
    c.decreaseGearRPM = 2000;
    // A new material for each car, so two cars in one scene do not share a brake colour.
    car.brakeLight = std::make_shared<engine::Material>();
    car.brakeLight->name = "TestBrakeLight";
    c.brakeMaterial = car.brakeLight;
    c.brakingColor = {1, 0, 0, 1};
    c.brakeColorIntensity = 2;

    auto& a = root.addComponent<EngineAudio>();
    car.audio = &a;
    a.idleSound = car.idle->ref<engine::AudioSource>();
    a.runningSound = car.running->ref<engine::AudioSource>();
    a.reverseSound = car.reverse->ref<engine::AudioSource>();
    a.startingSound = car.starting->ref<engine::AudioSource>();
    a.idleMaxVolume = 0.8f;
    a.runningMaxVolume = 1.f;
    a.runningMaxPitch = 2.f;
    a.reverseMaxVolume = 0.9f;
    a.reverseMaxPitch = 1.5f;
    return car;
}

}  // namespace testsupport
