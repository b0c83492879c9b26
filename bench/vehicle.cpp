// Costs of the game's own car: one frame of its controller, engine sound and drift scoring
// (without the physics step), and denting a 10,000-vertex body with four contacts.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/traffic_car.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/primitives.h"
#include "platform/render/render_types.h"
#include "platform/render/trail.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "vehicle/CarController.h"
#include "vehicle/Deform.h"
#include "vehicle/DriftManager.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"
#include "vehicle/vehicle_types.h"

using namespace engine;

namespace {

void registerBenchTypes() {
    auto& reg = engine::Session::current().types();
    registerRenderTypes(reg);
    registerAudioTypes(reg);
    registerUiTypes(reg);
    registerPhysicsTypes(reg);
    registerVehicleTypes(reg);
}

struct BenchCar {
    CarController* controller = nullptr;
    EngineAudio* audio = nullptr;
    DriftManager* drift = nullptr;
};

template <class T>
T& part(Engine& e, SceneObject* parent, const char* name) {
    return e.createObject(name, parent).addComponent<T>();
}

// A car standing on a ground, with everything its controller, sound and drift scoring need.
BenchCar buildCar(Engine& e) {
    BenchCar out;
    auto& ground = e.createObject("Ground").addComponent<BoxCollider>();
    ground.size = {400, 1, 400};
    ground.center = {0, -0.5f, 0};

    SceneObject& root = e.createObject("Car");
    root.setPosition({0, 0.5f, 0});
    auto& body = root.addComponent<RigidBody>();
    body.mass = 1200;
    root.addComponent<BoxCollider>().size = {1.6f, 0.5f, 4};

    auto& c = root.addComponent<CarController>();
    out.controller = &c;
    const Vec3 anchors[4] = {{0.8f, 0, 1.3f}, {-0.8f, 0, 1.3f}, {0.8f, 0, -1.3f}, {-0.8f, 0, -1.3f}};
    Ref<PhysicsWheel>* wheels[4] = {&c.colliders.FRWheel, &c.colliders.FLWheel, &c.colliders.RRWheel,
                                    &c.colliders.RLWheel};
    Ref<SceneObject>* meshes[4] = {&c.wheelMeshes.FRWheel, &c.wheelMeshes.FLWheel, &c.wheelMeshes.RRWheel,
                                   &c.wheelMeshes.RLWheel};
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = e.createObject("Wheel" + std::to_string(i), &root);
        w.setLocalPosition(anchors[i]);
        *wheels[i] = w.addComponent<PhysicsWheel>().ref<PhysicsWheel>();
        *meshes[i] = e.createObject("Mesh" + std::to_string(i), &root).ref();
    }
    SceneObject& smoke = e.createObject("Smoke");
    smoke.addComponent<ParticleEmitter>().playOnStart = false;
    SceneObject& trail = e.createObject("Trail");
    trail.addComponent<Trail>().emitting = false;
    c.smokeTemplate = smoke.ref();
    c.tireTrail = trail.ref();

    SceneObject& ui = e.createObject("Dashboard");
    c.gasPedal = part<Mybutton>(e, &ui, "Gas").ref<Mybutton>();
    c.brakePedal = part<Mybutton>(e, &ui, "Brake").ref<Mybutton>();
    c.leftButton = part<Mybutton>(e, &ui, "Left").ref<Mybutton>();
    c.rightButton = part<Mybutton>(e, &ui, "Right").ref<Mybutton>();
    c.rpmText = part<TextLabel>(e, &ui, "Rpm").ref<TextLabel>();
    c.gearText = part<TextLabel>(e, &ui, "Gear").ref<TextLabel>();
    c.rpmNeedle = e.createObject("Needle", &ui).ref();
    c.motorPower = 60;
    c.brakePower = 1500;
    c.steeringCurve = Curve{{0, 35, 0, 0}, {300, 8, 0, 0}};
    c.hpToRPMCurve = Curve{{0, 0.4f, 0, 0}, {0.8f, 1, 0, 0}, {1.1f, 0.8f, 0, 0}};
    c.redLine = 7000;
    c.idleRPM = 1000;
    c.minNeedleRotation = 120;
    c.maxNeedleRotation = -120;
    c.gearRatios = {3.2f, 2.1f, 1.5f, 1.15f, 0.9f};
    c.differentialRatio = 3.4f;
    c.increaseGearRPM = 5000;
    c.decreaseGearRPM = 2000;
    c.brakeMaterial = std::make_shared<Material>();
    c.brakingColor = {1, 0, 0, 1};
    c.brakeColorIntensity = 2;

    auto& a = root.addComponent<EngineAudio>();
    out.audio = &a;
    auto source = [&](const char* name) {
        auto& s = part<AudioSource>(e, &root, name);
        s.clip = AudioClip::named(name, 2);
        s.loop = true;
        return s.ref<AudioSource>();
    };
    a.idleSound = source("bench_idle");
    a.runningSound = source("bench_running");
    a.reverseSound = source("bench_reverse");
    a.startingSound = source("bench_start");
    a.idleMaxVolume = 0.8f;
    a.runningMaxVolume = 1;
    a.runningMaxPitch = 2;
    a.reverseMaxVolume = 0.9f;
    a.reverseMaxPitch = 1.5f;

    auto& d = e.createObject("Drift").addComponent<DriftManager>();
    out.drift = &d;
    d.playerRB = body.ref<RigidBody>();
    d.totalScoreText = part<TextLabel>(e, &ui, "Total").ref<TextLabel>();
    d.currentScoreText = part<TextLabel>(e, &ui, "Current").ref<TextLabel>();
    d.factorText = part<TextLabel>(e, &ui, "Factor").ref<TextLabel>();
    d.driftAngleText = part<TextLabel>(e, &ui, "Angle").ref<TextLabel>();
    d.driftingObject = e.createObject("Panel", &ui).ref();
    return out;
}

// One frame of the car's own work: controller, engine sound, drift scoring. The car is
// driving in first gear with its clutch closed; the physics step is not included.
void BM_CarFrameStep(benchmark::State& state) {
    registerBenchTypes();
    engine::Session::current().seedRandom(1);
    Engine e;
    BenchCar car;
    e.buildScene("Bench", [&](Engine& en) { car = buildCar(en); });
    e.service<Input>().setAxisOverride("Vertical", 0.6f);
    e.runFor(3, 1.0 / 64);  // started, rolling, clutch closed
    for (auto _ : state) {
        car.controller->onFrame();
        car.audio->onFrame();
        car.drift->onFrame();
    }
    benchmark::DoNotOptimize(car.controller->RPM);
}
BENCHMARK(BM_CarFrameStep);

// The same car as a whole engine frame, physics steps included (for scale).
void BM_CarWholeFrame(benchmark::State& state) {
    registerBenchTypes();
    engine::Session::current().seedRandom(1);
    Engine e;
    BenchCar car;
    e.buildScene("Bench", [&](Engine& en) { car = buildCar(en); });
    e.service<Input>().setAxisOverride("Vertical", 0.6f);
    e.runFor(3, 1.0 / 64);
    for (auto _ : state) e.frame(1.0 / 64);
}
BENCHMARK(BM_CarWholeFrame);

// A 100 x 100 grid (10,000 vertices) hit by four contacts near its middle.
void BM_Deform10kVertices4Contacts(benchmark::State& state) {
    registerBenchTypes();
    engine::Session::current().seedRandom(1);
    Engine e;
    Deform* deform = nullptr;
    SceneObject* body = nullptr;
    e.buildScene("Bench", [&](Engine& en) {
        body = &en.createObject("Body");
        body->setPosition({3, 1, 2});
        auto& holder = body->addComponent<MeshHolder>();
        holder.mesh = primitives::plane(4, 4, 99);
        body->addComponent<MeshCollider>();
        deform = &body->addComponent<Deform>();
    });
    e.frame(1.0 / 64);
    if (deform->meshVerticies.size() != 10000) {
        state.SkipWithError("the grid does not have 10,000 vertices");
        return;
    }
    Collision hit;
    hit.impulse = {0, 0, 50};
    for (Vec3 p : {Vec3(0.3f, 0, 0.5f), Vec3(-0.4f, 0, 0.2f), Vec3(0.1f, 0, -0.6f), Vec3(0.7f, 0, 0.7f)})
        hit.contacts.push_back({body->transformPoint(p), {0, 1, 0}, 0});
    for (auto _ : state) deform->onCollisionStart(hit);
    state.SetItemsProcessed(state.iterations() * 4 * 10000);
}
BENCHMARK(BM_Deform10kVertices4Contacts);

}  // namespace

BENCHMARK_MAIN();
