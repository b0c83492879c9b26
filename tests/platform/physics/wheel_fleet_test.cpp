// Many cars in one world: each car's wheels are solved on their own, so a car moves bit for bit
// as it would alone, on a box floor and on a triangle-mesh road, whatever else is simulated
// beside it; and a run of six cars over 3,000 steps keeps the trajectories it had when
// recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "physics_fixture.h"
#include "platform/render/mesh.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr int kCars = 6;
constexpr int kSteps = 3000;

// A flat road of 4 m squares, two triangles each, its top at y = 0.
std::shared_ptr<Mesh> road() {
    auto mesh = std::make_shared<Mesh>();
    constexpr int kCells = 80;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            mesh->positions.push_back({x * 4.f - 160, 0, z * 4.f - 160});
    for (uint32_t z = 0; z < kCells; ++z)
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

Vec3 slot(int i) {
    return {(i % 3) * 80.f - 80, 1, (i / 3) * 80.f - 40};
}

// Car i's driver: a circle of its own at a speed it holds, and its own habits: wheelspin
// (car 2), hard braking that locks the wheels (cars 1 and 3), a wheel missing (car 5).
void drive(Car& car, int i, int step) {
    const float speed = glm::length(car.body->velocity());
    const bool burst = i == 2 && step % 400 < 15;
    car.drive(burst                                        ? 2000.f
              : speed < 4.f + 0.5f * static_cast<float>(i) ? 250.f + 60.f * static_cast<float>(i)
                                                           : 0.f);
    car.steer((i % 2 ? -1.f : 1.f) * (8.f + 2.f * static_cast<float>(i)));
    const bool braking = (i == 1 || i == 3) && step % 500 > 480;
    car.brake(braking ? 3000.f : 0.f);
}

struct State {
    Vec3 position, velocity;
    Quat rotation;
    float rpm[4];
};

struct Fleet {
    Engine engine;
    std::vector<Car> cars;
    std::vector<int> ids;
    Fleet(bool mesh, const std::vector<int>& which) : ids(which) {
        SceneObject& g = engine.createObject("Ground");
        if (mesh) {
            g.addComponent<MeshCollider>().mesh = road();
        } else {
            g.setPosition({0, -0.5f, 0});
            g.addComponent<BoxCollider>().size = {320, 1, 320};
        }
        for (int i : ids) {
            cars.push_back(Car::build(engine, slot(i)));
            if (i == 5) cars.back().wheels[1]->setEnabled(false);
        }
    }
    std::vector<State> run() {
        for (int s = 0; s < kSteps; ++s) {
            for (size_t k = 0; k < cars.size(); ++k) drive(cars[k], ids[k], s);
            engine.frame(engine.time().fixedDeltaTime);
        }
        std::vector<State> out;
        for (Car& c : cars) {
            State st{c.root->position(), c.body->velocity(), c.root->rotation(), {}};
            for (int w = 0; w < 4; ++w) st.rpm[w] = c.wheels[w]->rpm();
            out.push_back(st);
        }
        return out;
    }
};

bool sameBits(const State& a, const State& b) {
    return std::memcmp(&a, &b, sizeof(State)) == 0;
}

// FNV-1a over the states' bytes.
uint64_t fingerprint(const std::vector<State>& states) {
    uint64_t hash = 1469598103934665603ull;
    for (const State& st : states) {
        const auto* p = reinterpret_cast<const unsigned char*>(&st);
        for (size_t k = 0; k < sizeof(State); ++k) hash = (hash ^ p[k]) * 1099511628211ull;
    }
    return hash;
}

TEST(WheelFleet, EachCarMovesAsItWouldAlone) {
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh road" : "box floor");
        std::vector<int> all;
        for (int i = 0; i < kCars; ++i) all.push_back(i);
        const std::vector<State> together = Fleet(mesh, all).run();
        // The whole run, bit for bit, as the solver gave it when this test was written (the
        // same in optimised and debug builds): a change here changes how every car drives.
        EXPECT_EQ(fingerprint(together), mesh ? 0x181a514d094f4fb1ull : 0x6040ac2f2f914efdull);
        for (int i = 0; i < kCars; ++i) {
            SCOPED_TRACE(i);
            const State alone = Fleet(mesh, {i}).run().front();
            const State& t = together[static_cast<size_t>(i)];
            // Still on its wheels, near its own circle.
            EXPECT_GT(t.rotation.w * t.rotation.w + t.rotation.y * t.rotation.y, 0.9f);
            EXPECT_LT(glm::length(t.position - slot(i)), 70.f);
            EXPECT_TRUE(sameBits(t, alone)) << t.position.x << " " << t.position.z << " against "
                                            << alone.position.x << " " << alone.position.z;
        }
    }
}

}  // namespace
