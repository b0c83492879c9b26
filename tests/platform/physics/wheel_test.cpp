// Physics wheels on a 1,200 kg car on flat ground: suspension, drive, brakes, steering,
// slips, world pose, and repeatable runs.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "physics_fixture.h"
#include "platform/core/mathf.h"
#include "platform/render/mesh.h"

using namespace engine;
using namespace physics_test;

namespace {

struct WheelTest : PhysicsTest {
    Car car;
    void SetUp() override {
        ground();
        car = Car::build(engine, {0, 1, 0});
        step(100);  // dropped from 0.5 m above its rest height, settled after 2 s
    }
    float rimSpeed(const PhysicsWheel& w) const {
        return w.rpm() / 60.f * 2 * math::kPi * w.radius;
    }
};

TEST_F(WheelTest, CarSettlesOnItsSuspensionAtTheTargetPosition) {
    for (PhysicsWheel* w : car.wheels) {
        ASSERT_TRUE(w->isGrounded());
        EXPECT_NEAR(w->compression(), w->suspensionDistance * w->targetPosition, 0.01f);
        EXPECT_LT(Car::combinedSlip(*w), 0.01f);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.point.y, 0, 1e-3f);
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 100.f);
        // The wheel's centre sits one radius above the ground.
        Vec3 p;
        Quat q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, w->radius, 0.01f);
    }
    EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
}

TEST_F(WheelTest, MotorTorqueDrivesAndBrakesStopTheCar) {
    // Forwards and backwards: the car rolls the way of the torque, rpm has its sign and matches
    // the ground speed, and the tyres grip.
    for (float torque : {400.f, -400.f}) {
        SCOPED_TRACE(torque);
        car.brake(0);
        car.drive(torque);
        step(100);
        const float v = car.forwardSpeed();
        EXPECT_GT(v * math::sign(torque), 2.5f);
        EXPECT_LT(std::fabs(car.root->position().x), 0.05f);  // straight ahead
        for (PhysicsWheel* w : car.wheels) {
            EXPECT_GT(w->rpm() * math::sign(torque), 0);
            EXPECT_NEAR(rimSpeed(*w), v, 0.05f);
            EXPECT_LT(Car::combinedSlip(*w), 0.2f);
        }

        car.drive(0);
        car.brake(600);
        step(150);
        EXPECT_LT(std::fabs(car.forwardSpeed()), 0.02f);
        const Vec3 stoppedAt = car.root->position();
        step(50);  // held: no creeping either way
        EXPECT_LT(glm::length(car.root->position() - stoppedAt), 0.01f);
        for (PhysicsWheel* w : car.wheels) EXPECT_NEAR(w->rpm(), 0, 1.f);
    }
}

TEST_F(WheelTest, PositiveSteerAngleTurnsRight) {
    car.drive(400);
    step(100);
    car.drive(0);
    car.steer(15);
    // The front wheels' pose turns with the steer angle (the axle is untouched by the spin).
    step();
    Vec3 p;
    Quat q;
    car.wheels[0]->getWorldPose(p, q);
    EXPECT_NEAR(math::signedAngle(car.root->right(), q * Vec3(1, 0, 0), Vec3(0, 1, 0)), 15, 0.5f);
    step(50);
    EXPECT_GT(car.root->position().x, 0.5f);
    const float yaw = math::deltaAngle(0, car.root->eulerAngles().y);
    EXPECT_GT(yaw, 10);
    EXPECT_LT(yaw, 90);
}

TEST_F(WheelTest, SpinningAndLockedWheelsSlip) {
    // Far more torque than the rear tyres can hold: they spin up.
    car.drive(3000);
    step(10);
    for (int i : {2, 3}) {
        EXPECT_GT(Car::combinedSlip(*car.wheels[i]), 0.2f);
        WheelHit hit;
        car.wheels[i]->getGroundHit(hit);
        EXPECT_LT(hit.forwardSlip, 0);  // spinning under power reads negative
        EXPECT_GT(rimSpeed(*car.wheels[i]), car.forwardSpeed() + 1);
    }
    for (int i : {0, 1}) EXPECT_LT(Car::combinedSlip(*car.wheels[i]), 0.2f);

    // Back to an easy pace, then a brake far above the grip: all four lock.
    car.drive(300);
    step(150);
    ASSERT_GT(car.forwardSpeed(), 3);
    for (PhysicsWheel* w : car.wheels) EXPECT_LT(Car::combinedSlip(*w), 0.2f);
    car.drive(0);
    car.brake(5000);
    step(5);
    ASSERT_GT(car.forwardSpeed(), 1);
    for (PhysicsWheel* w : car.wheels) {
        EXPECT_NEAR(w->rpm(), 0, 0.01f);
        EXPECT_GT(Car::combinedSlip(*w), 0.2f);
        WheelHit hit;
        w->getGroundHit(hit);
        EXPECT_GT(hit.forwardSlip, 0);  // braking reads positive
    }
}

TEST_F(WheelTest, WheelOffTheGroundHasNoContactAndSpinsFreely) {
    car.root->setPosition({0, 5, 0});
    car.drive(50);
    step();
    for (PhysicsWheel* w : car.wheels) {
        EXPECT_FALSE(w->isGrounded());
        WheelHit hit;
        hit.force = 123;
        EXPECT_FALSE(w->getGroundHit(hit));
        EXPECT_EQ(hit.force, 123);  // left alone
        EXPECT_EQ(Car::combinedSlip(*w), 0);
        EXPECT_EQ(w->compression(), 0);
        // Hanging at full travel below its anchor.
        Vec3 p;
        Quat q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, w->object().position().y - w->suspensionDistance, 1e-4f);
    }
    step(4);
    // 50 N·m on ½·20·0.35² kg·m² for 0.1 s.
    const float expected = 50 / (0.5f * 20 * 0.35f * 0.35f) * 0.1f * 60 / (2 * math::kPi);
    EXPECT_NEAR(car.wheels[2]->rpm(), expected, 0.5f);
    EXPECT_NEAR(car.wheels[0]->rpm(), 0, 0.01f);
}

// The wheels keep what lies near them between steps: a static collider put under a wheel,
// moved, hidden or removed is seen at the next step, and of two equally near surfaces the
// wheel stands on the one the world's ray reports.
TEST_F(WheelTest, GroundUnderAWheelFollowsStaticCollidersAsTheyChange) {
    PhysicsWheel& fl = *car.wheels[1];
    const Vec3 under = {-0.8f, 0.05f, 1.3f};
    auto groundOf = [&](const PhysicsWheel& w) -> const SceneObject* {
        WheelHit hit;
        if (!w.getGroundHit(hit) || !hit.collider) return nullptr;
        return &hit.collider->object();
    };
    const SceneObject* floor = groundOf(fl);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->name(), "Ground");

    SceneObject& block = object("Block", under);
    box(block, {0.6f, 0.1f, 0.6f});
    const std::vector<std::pair<std::function<void()>, const SceneObject*>> changes = {
        {[] {}, &block},                                             // added
        {[&] { block.setPosition(under + Vec3(3, 0, 0)); }, floor},  // moved away
        {[&] { block.setPosition(under); }, &block},                 // moved back
        {[&] { block.setActive(false); }, floor},                    // hidden
        {[&] { block.setActive(true); }, &block},                    // shown
        {[&] { engine.destroy(block), step(); }, floor},             // removed (at frame end)
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i].first();
        // At once, and once the world has filed the collider among those that stay put.
        for (int steps : {1, 3}) {
            step(steps);
            EXPECT_EQ(groundOf(fl), changes[i].second);
            // The other wheels still stand on the floor.
            EXPECT_EQ(groundOf(*car.wheels[0]), floor);
        }
    }

    // Two slabs whose tops coincide under the wheel: the tie goes the way of the world's ray
    // cast just before the step (the broadphase may reorder itself during a step).
    for (const char* name : {"SlabA", "SlabB"}) box(object(name, under), {0.6f, 0.1f, 0.6f});
    step(3);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Vec3 anchor = fl.object().transformPoint(fl.center);
        RaycastHit ray;
        ASSERT_TRUE(
            world().raycast(anchor, -car.root->up(), fl.suspensionDistance + fl.radius, ray));
        step();
        ASSERT_NE(groundOf(fl), floor);
        EXPECT_EQ(groundOf(fl), &ray.collider->object());
    }
}

TEST(WheelRuns, SameInputsGiveTheSameTrajectory) {
    auto run = [] {
        Engine engine;
        SceneObject& g = engine.createObject("Ground");
        g.setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().size = {400, 1, 400};
        Car car = Car::build(engine, {0, 1, 0});
        const double frames[] = {1 / 60.0, 1 / 30.0, 0.02, 0.05};
        for (int i = 0; i < 400; ++i) {
            car.drive(i < 200 ? 900.f : 0.f);
            car.steer(i > 150 && i < 300 ? 25.f : 0.f);
            car.brake(i > 320 ? 800.f : 0.f);
            engine.frame(frames[i % 4]);
        }
        return std::make_pair(car.root->position(), car.root->rotation());
    };
    const auto a = run(), b = run();
    EXPECT_GT(glm::length(a.first), 10.f);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
}

// A flat road of 2 m triangles, its top at `height`.
std::shared_ptr<Mesh> road(float height) {
    auto mesh = std::make_shared<Mesh>();
    constexpr int kCells = 60;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            mesh->positions.push_back({x * 2.f - 60, height, z * 2.f - 60});
    for (uint32_t z = 0; z < kCells; ++z)
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// On a mesh road the wheels find the same ground as on a box floor of the same height, across
// many triangle edges, and a road replaced under a car is felt at once.
TEST(WheelRuns, MeshRoadDrivesLikeAFlatBox) {
    auto run = [](bool mesh, bool raiseAt300) {
        Engine engine;
        SceneObject& g = engine.createObject("Ground");
        MeshCollider* road0 = nullptr;
        if (mesh) {
            road0 = &g.addComponent<MeshCollider>();
            road0->mesh = road(0);
        } else {
            g.setPosition({0, -0.5f, 0});
            g.addComponent<BoxCollider>().size = {400, 1, 400};
        }
        Car car = Car::build(engine, {0, 1, 0});
        for (int i = 0; i < 400; ++i) {
            car.drive(i < 200 ? 900.f : 0.f);
            car.steer(i > 150 && i < 300 ? 25.f : 0.f);
            if (raiseAt300 && i == 300) road0->setMesh(road(0.2f));
            engine.frame(0.02);
        }
        return car.root->position();
    };
    const Vec3 box = run(false, false), onMesh = run(true, false);
    EXPECT_GT(glm::length(box), 10.f);
    EXPECT_LT(glm::length(onMesh - box), 0.01f) << onMesh.x << " " << onMesh.z;
    const Vec3 raised = run(true, true);
    EXPECT_NEAR(raised.y - onMesh.y, 0.2f, 0.02f);
}

}  // namespace
