// Physics step costs: 1, 6 and 50 cars on our wheels, against the same number of cars on
// Bullet's own raycast vehicle in a bare Bullet world as the peer, on two floors: a box (second
// argument 0) and a road mesh of 20,000 triangles (1); and a level-like step with 200 static
// boxes, 20 triggers and a few bodies moving among them.
//
// The cars circle on a 10 degree steer and hold about 10 m/s (torque only below it), so they
// stay on the plane however long a run lasts; the counters show the first car's state.
//
// What each side counts: ours times a whole engine frame of one physics step (scene sync,
// forces, the wheels, Bullet's step for the chassis, poses written back to the scene objects,
// contact delivery); the peer times only its world's stepSimulation (its vehicles' rays,
// suspension and friction inside it). Both run the same chassis box, mass, wheel layout,
// spring rate and floor.
//
// Under callgrind (--collect-atstart=no) only the timed steps are counted, and the run ends by
// printing how many there were, so instructions per step = collected / steps.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GS_COLLECT() CALLGRIND_TOGGLE_COLLECT
#define GS_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define GS_COLLECT() ((void)0)
#define GS_UNDER_VALGRIND() false
#endif

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
const Vec3 kWheelAt[4] = {{0.8f, 0, 1.3f}, {-0.8f, 0, 1.3f}, {0.8f, 0, -1.3f}, {-0.8f, 0, -1.3f}};

constexpr float kSteer = 10, kCruise = 10, kTorque = 300;

// The timed steps of the whole run, for instructions per step under callgrind.
struct CountedSteps {
    long long steps = 0;
    ~CountedSteps() {
        if (GS_UNDER_VALGRIND()) std::fprintf(stderr, "timed steps: %lld\n", steps);
    }
} gCounted;

// 40 m apart: room for each car's circle.
Vec3 slot(int i) {
    return {(i % 10) * 40.f - 180, 1, (i / 10) * 40.f - 80};
}

// The mesh floor: a flat road of 100 x 100 squares of 5 m, two triangles each, its top at y = 0
// like the box floor's, centred on the cars.
constexpr int kFloorCells = 100;
constexpr float kFloorCell = 5;
std::shared_ptr<Mesh> roadMesh() {
    auto mesh = std::make_shared<Mesh>();
    const float origin = -kFloorCells * kFloorCell / 2;
    for (int z = 0; z <= kFloorCells; ++z)
        for (int x = 0; x <= kFloorCells; ++x)
            mesh->positions.push_back(
                {origin + x * kFloorCell - 20, 0, origin + z * kFloorCell + 20});
    const uint32_t row = kFloorCells + 1;
    for (uint32_t z = 0; z < kFloorCells; ++z)
        for (uint32_t x = 0; x < kFloorCells; ++x) {
            const uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// --- Ours: scene objects with a body, a chassis box and four PhysicsWheels ----------------------

struct OurScene {
    Engine engine;
    std::vector<RigidBody*> bodies;
    std::vector<PhysicsWheel*> driven;

    OurScene(int cars, bool meshFloor) {
        SceneObject& ground = engine.createObject("Ground");
        if (meshFloor) {
            ground.addComponent<MeshCollider>().mesh = roadMesh();
        } else {
            ground.setPosition({0, -0.5f, 0});
            ground.addComponent<BoxCollider>().size = {1000, 1, 1000};
        }
        for (int i = 0; i < cars; ++i) {
            SceneObject& root = engine.createObject("Car");
            root.setPosition(slot(i));
            auto& body = root.addComponent<RigidBody>();
            body.mass = 1200;
            bodies.push_back(&body);
            auto& shell = root.addComponent<BoxCollider>();
            shell.center = {0, 0.31f, 0};
            shell.size = {1.8f, 0.5f, 4.2f};
            for (int k = 0; k < 4; ++k) {
                SceneObject& w = engine.createObject("Wheel", &root);
                w.setLocalPosition(kWheelAt[k]);
                auto& wheel = w.addComponent<PhysicsWheel>();
                if (k < 2) wheel.steerAngle = kSteer;
                if (k >= 2) driven.push_back(&wheel);
            }
        }
        for (int i = 0; i < 100; ++i) engine.frame(kStep);  // settle on the suspension
    }
    void cruise() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const float t = glm::length(bodies[i]->velocity()) < kCruise ? kTorque : 0;
            driven[2 * i]->motorTorque = driven[2 * i + 1]->motorTorque = t;
        }
    }
};

void BM_StepOurWheels(benchmark::State& state) {
    OurScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    const uint64_t before = scene.engine.time().physicsStepCount;
    GS_COLLECT();  // on
    for (auto _ : state) {
        scene.cruise();
        scene.engine.frame(kStep);
    }
    GS_COLLECT();  // off
    gCounted.steps += static_cast<long long>(scene.engine.time().physicsStepCount - before);
    state.counters["cars"] = static_cast<double>(state.range(0));
    // Sanity: the first car is on its wheels and rolling.
    const RigidBody* first = scene.bodies.front();
    state.counters["speed"] = glm::length(first->velocity());
    state.counters["height"] = first->object().position().y;
}
BENCHMARK(BM_StepOurWheels)
    ->ArgsProduct({{1, 6, 50}, {0, 1}})
    ->ArgNames({"cars", "mesh"})
    ->Unit(benchmark::kMicrosecond);

// --- Peer: Bullet's raycast vehicle in a bare Bullet world --------------------------------------

struct PeerScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape boxShape{btVector3(500, 0.5f, 500)};
    btTriangleMesh roadTriangles;
    std::unique_ptr<btBvhTriangleMeshShape> roadShape;
    // The vehicle's rays only see rigid bodies, so the ground is a static one.
    std::unique_ptr<btRigidBody> groundBody;
    // Its rays do not skip the chassis either: the box stays clear of the wheel anchors.
    btBoxShape shellShape{btVector3(0.9f, 0.25f, 2.1f)};
    btCompoundShape chassisShape;
    btDefaultVehicleRaycaster raycaster{&world};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

    PeerScene(int cars, bool meshFloor) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btTransform g;
        g.setIdentity();
        btCollisionShape* groundShape = &boxShape;
        if (meshFloor) {
            const auto mesh = roadMesh();
            for (size_t i = 0; i < mesh->indices.size(); i += 3) {
                auto at = [&](size_t k) {
                    const Vec3& p = mesh->positions[mesh->indices[i + k]];
                    return btVector3(p.x, p.y, p.z);
                };
                roadTriangles.addTriangle(at(0), at(1), at(2));
            }
            roadShape = std::make_unique<btBvhTriangleMeshShape>(&roadTriangles, true);
            groundShape = roadShape.get();
        } else {
            g.setOrigin(btVector3(0, -0.5f, 0));
        }
        groundBody = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, nullptr, groundShape));
        groundBody->setWorldTransform(g);
        world.addRigidBody(groundBody.get());
        btTransform shell;
        shell.setIdentity();
        shell.setOrigin(btVector3(0, 0.31f, 0));
        chassisShape.addChildShape(shell, &shellShape);
        btVector3 inertia;
        chassisShape.calculateLocalInertia(1200, inertia);
        tuning.m_suspensionStiffness = 35000.f / 1200.f;  // per kg of chassis: 35,000 N/m a wheel
        tuning.m_suspensionDamping = 2.3f;
        tuning.m_suspensionCompression = 4.4f;
        tuning.m_maxSuspensionTravelCm = 30;
        tuning.m_frictionSlip = 1.2f;
        for (int i = 0; i < cars; ++i) {
            btTransform t;
            t.setIdentity();
            const Vec3 p = slot(i);
            t.setOrigin(btVector3(p.x, p.y, p.z));
            btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, &chassisShape, inertia);
            info.m_startWorldTransform = t;
            auto body = std::make_unique<btRigidBody>(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
            vehicle->setCoordinateSystem(0, 1, 2);
            for (int k = 0; k < 4; ++k) {
                const Vec3& a = kWheelAt[k];
                vehicle->addWheel(btVector3(a.x, a.y, a.z), btVector3(0, -1, 0),
                                  btVector3(-1, 0, 0), 0.3f, 0.35f, tuning, k < 2);
            }
            world.addVehicle(vehicle.get());
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(vehicle));
        }
        for (auto& v : vehicles) {
            v->setSteeringValue(kSteer * SIMD_RADS_PER_DEG, 0);
            v->setSteeringValue(kSteer * SIMD_RADS_PER_DEG, 1);
        }
        for (int i = 0; i < 100; ++i) world.stepSimulation(kStep, 0, kStep);
    }
    ~PeerScene() {
        for (auto& v : vehicles) world.removeVehicle(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(groundBody.get());
    }
    void cruise() {
        for (size_t i = 0; i < vehicles.size(); ++i) {
            const float f = bodies[i]->getLinearVelocity().length() < kCruise ? kTorque / 0.35f : 0;
            vehicles[i]->applyEngineForce(f, 2);
            vehicles[i]->applyEngineForce(f, 3);
        }
    }
};

void BM_StepBulletVehicle(benchmark::State& state) {
    PeerScene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    GS_COLLECT();  // on
    for (auto _ : state) {
        scene.cruise();
        scene.world.stepSimulation(kStep, 0, kStep);
    }
    GS_COLLECT();  // off
    gCounted.steps += state.iterations();
    state.counters["cars"] = static_cast<double>(state.range(0));
    state.counters["speed"] = scene.bodies.front()->getLinearVelocity().length();
    state.counters["height"] = scene.bodies.front()->getWorldTransform().getOrigin().y();
}
BENCHMARK(BM_StepBulletVehicle)
    ->ArgsProduct({{1, 6, 50}, {0, 1}})
    ->ArgNames({"cars", "mesh"})
    ->Unit(benchmark::kMicrosecond);

// --- A level: 200 static boxes, 20 triggers, 10 balls rolling through -------------------------

struct Tally : Component {
    int events = 0;
    void onTriggerEnter(Collider&) override { ++events; }
    void onTriggerExit(Collider&) override { ++events; }
};

void BM_StepStaticLevel(benchmark::State& state) {
    Engine engine;
    SceneObject& ground = engine.createObject("Ground");
    ground.setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {400, 1, 400};
    for (int i = 0; i < 200; ++i) {
        SceneObject& b = engine.createObject("Block");
        b.setPosition({(i % 20) * 6.f - 60, 0.5f, (i / 20) * 6.f - 30});
        b.addComponent<BoxCollider>().size = {1, 1, 1};
    }
    Tally* tally = nullptr;
    for (int i = 0; i < 20; ++i) {
        SceneObject& t = engine.createObject("Zone");
        t.setPosition({(i % 10) * 12.f - 57, 1, (i / 10) * 30.f - 27});
        auto& box = t.addComponent<BoxCollider>();
        box.size = {3, 2, 3};
        box.isTrigger = true;
        tally = &t.addComponent<Tally>();
    }
    for (int i = 0; i < 10; ++i) {
        SceneObject& ball = engine.createObject("Ball");
        ball.setPosition({i * 12.f - 57, 0.5f, -40});
        auto& rb = ball.addComponent<RigidBody>();
        rb.setVelocity({0, 0, 6});
        ball.addComponent<SphereCollider>().radius = 0.5f;
    }
    engine.frame(kStep);
    for (auto _ : state) engine.frame(kStep);
    benchmark::DoNotOptimize(tally->events);
}
BENCHMARK(BM_StepStaticLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
