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
#include "tests/support/car.h"
#include "vehicle/CarController.h"
#include "vehicle/Deform.h"
#include "vehicle/DriftManager.h"
#include "vehicle/EngineAudio.h"
#include "vehicle/Mybutton.h"
#include "vehicle/vehicle_types.h"

using namespace engine;

namespace {

void registerBenchTypes() {
    testsupport::registerCarTypes(engine::Session::current().types());
}

// Plain pointers into components that live in the engine's scene. They own nothing and must not be
// used after that engine or its scene is gone.
struct BenchCar {
    CarController* controller = nullptr;
    EngineAudio* audio = nullptr;
    DriftManager* drift = nullptr;
};

// Creates an object under the parent with one component and returns that component, so the caller
// can set it up or take a handle in the same expression.
template <class T>
T& part(Engine& e, SceneObject* parent, const char* name) {
    return e.createObject(name, parent).addComponent<T>();
}

// The tests' car on its ground, with drift scoring beside it.
BenchCar buildCar(Engine& e) {
    const testsupport::Car car = testsupport::buildCar(e);
    BenchCar out{car.controller, car.audio, nullptr};
    SceneObject& ui = e.createObject("DriftPanel");
    auto& d = e.createObject("Drift").addComponent<DriftManager>();
    out.drift = &d;
    d.playerRB = car.body->ref<RigidBody>();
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
    for (Vec3 p :
         {Vec3(0.3f, 0, 0.5f), Vec3(-0.4f, 0, 0.2f), Vec3(0.1f, 0, -0.6f), Vec3(0.7f, 0, 0.7f)})
        hit.contacts.push_back({body->transformPoint(p), {0, 1, 0}, 0});
    for (auto _ : state) deform->onCollisionStart(hit);
    state.SetItemsProcessed(state.iterations() * 4 * 10000);
}
BENCHMARK(BM_Deform10kVertices4Contacts);

}  // namespace

BENCHMARK_MAIN();
