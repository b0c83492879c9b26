// Rigid bodies: the per-step drag rule, forces, kinematic bodies and the two-way pose sync.
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using namespace physics_test;

namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, VelocityFollowsTheDragRuleOncePerStep) {
    // v' = (v + (g + F/m)·h) · max(0, 1 − drag·h), starting from (10, 0, 0), mass 2.
    struct Row {
        float drag;
        bool gravity;
        Vec3 force;
        Vec3 expected;
    };
    const float g = -9.81f * 0.02f;
    const Row rows[] = {
        {5, false, {0, 0, 0}, {9, 0, 0}},       {8, false, {0, 0, 0}, {8.4f, 0, 0}},
        {20, false, {0, 0, 0}, {6, 0, 0}},      {0.01f, false, {0, 0, 0}, {9.998f, 0, 0}},
        {50, false, {0, 0, 0}, {0, 0, 0}},      {80, false, {0, 0, 0}, {0, 0, 0}},
        {5, true, {0, 0, 0}, {9, g * 0.9f, 0}}, {5, false, {0, 0, 100}, {9, 0, 0.9f}},
        {0, true, {0, 19.62f, 0}, {10, 0, 0}},
    };
    std::vector<RigidBody*> bodies;
    for (size_t i = 0; i < std::size(rows); ++i) {
        RigidBody& b = body(object("B" + std::to_string(i), {0, 0, 10.f * i}), 2);
        b.drag = rows[i].drag;
        b.useGravity = rows[i].gravity;
        b.setVelocity({10, 0, 0});
        bodies.push_back(&b);
    }

    // Half a step of time: no step, nothing changes.
    engine.frame(h() / 2);
    EXPECT_EQ(world().stepCount(), 0u);
    EXPECT_EQ(bodies[0]->velocity(), Vec3(10, 0, 0));

    for (size_t i = 0; i < std::size(rows); ++i) bodies[i]->addForce(rows[i].force);
    engine.frame(h() / 2);
    ASSERT_EQ(world().stepCount(), 1u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Vec3 v = bodies[i]->velocity();
        EXPECT_NEAR(v.x, rows[i].expected.x, 1e-4f);
        EXPECT_NEAR(v.y, rows[i].expected.y, 1e-4f);
        EXPECT_NEAR(v.z, rows[i].expected.z, 1e-4f);
        // The position moves by the new velocity: no second damping on the way.
        EXPECT_NEAR(bodies[i]->object().position().x, rows[i].expected.x * h(), 1e-5f);
    }

    // Forces last one step; the next one drags again by the same factor.
    step();
    EXPECT_NEAR(bodies[0]->velocity().x, 8.1f, 1e-4f);
    EXPECT_NEAR(bodies[7]->velocity().z, 0.81f, 1e-4f);
}

TEST_F(BodyTest, ForceModesAndTorquesGiveTheExpectedVelocityChange) {
    struct Row {
        ForceMode mode;
        float expected;  // Δv along x for an input of 4 on a 2 kg body
    };
    const Row rows[] = {{ForceMode::Force, 4.f / 2 * 0.02f},
                        {ForceMode::Acceleration, 4.f * 0.02f},
                        {ForceMode::Impulse, 4.f / 2},
                        {ForceMode::VelocityChange, 4.f}};
    std::vector<RigidBody*> bodies;
    for (size_t i = 0; i < std::size(rows); ++i) {
        RigidBody& b = body(object("B" + std::to_string(i), {0, 0, 10.f * i}), 2);
        b.useGravity = false;
        b.angularDrag = 0;
        b.addForce({4, 0, 0}, rows[i].mode);
        bodies.push_back(&b);
    }
    // A force off the centre also turns the body.
    RigidBody& spun = body(object("Spun", {0, 20, 0}), 2);
    box(spun.object(), {1, 1, 1});
    spun.useGravity = false;
    spun.angularDrag = 0;
    spun.addForceAtPosition({0, 0, 10}, spun.object().position() + Vec3(1, 0, 0),
                            ForceMode::Impulse);
    step();
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_NEAR(bodies[i]->velocity().x, rows[i].expected, 1e-5f) << "row " << i;
    EXPECT_NEAR(spun.velocity().z, 5, 1e-4f);
    // r × F = (1,0,0) × (0,0,10) = (0,−10,0): a turn about −y.
    EXPECT_LT(spun.angularVelocity().y, -1);
    EXPECT_NEAR(spun.angularVelocity().x, 0, 1e-4f);
}

TEST_F(BodyTest, KinematicBodyMovesOnlyByItsPoseAndPushesDynamicOnes) {
    SceneObject& pusherObject = object("Pusher", {0, 0, 0});
    RigidBody& pusher = body(pusherObject, 1, true);
    box(pusherObject, {1, 1, 1});
    pusher.addForce({0, 100, 0});  // ignored: kinematic bodies take no forces nor gravity

    SceneObject& ballObject = object("Ball", {1.2f, 0, 0});
    RigidBody& ball = body(ballObject);
    ball.useGravity = false;
    ballObject.addComponent<SphereCollider>().radius = 0.5f;

    step(3);
    EXPECT_EQ(pusherObject.position(), Vec3(0, 0, 0));
    EXPECT_EQ(ball.velocity(), Vec3(0, 0, 0));

    // Moved by code 5 cm a step, into the ball.
    for (int i = 1; i <= 10; ++i) {
        pusherObject.setPosition({0.05f * i, 0, 0});
        step();
        EXPECT_EQ(pusher.velocity(), Vec3(0, 0, 0));
    }
    EXPECT_GT(ball.velocity().x, 1.f);
    EXPECT_GT(ballObject.position().x, 1.5f);
    EXPECT_EQ(pusherObject.position(), Vec3(0.5f, 0, 0));

    // Made dynamic again, it starts from rest and falls.
    pusher.isKinematic = false;
    step();
    EXPECT_NEAR(pusher.velocity().y, -9.81f * h(), 1e-4f);
    EXPECT_NEAR(pusher.velocity().x, 0, 1e-4f);
}

TEST_F(BodyTest, ObjectPoseAndBodyFollowEachOther) {
    SceneObject& o = object("Crate", {0, 10, 0});
    RigidBody& b = body(o);
    box(o, {1, 1, 1});
    step(10);
    // The object reads the simulated pose.
    EXPECT_LT(o.position().y, 10 - 0.5f * 9.81f * 0.18f * 0.18f);
    EXPECT_LT(b.velocity().y, -1.5f);

    // Set by code: the body starts from there with its velocity kept.
    const Vec3 v = b.velocity();
    o.setPosition({5, 20, 0});
    o.setEulerAngles({0, 90, 0});
    step();
    EXPECT_NEAR(o.position().x, 5, 1e-4f);
    EXPECT_NEAR(o.position().y, 20 + (v.y - 9.81f * h()) * h(), 1e-3f);
    EXPECT_NEAR(o.eulerAngles().y, 90, 1e-2f);

    // A moved parent carries a child body along too.
    SceneObject& holder = object("Holder", {0, 0, 0});
    SceneObject& child = object("Child", {0, 0, 30}, &holder);
    RigidBody& cb = body(child);
    cb.useGravity = false;
    step();
    holder.setPosition({7, 0, 0});
    step();
    EXPECT_NEAR(child.position().x, 7, 1e-4f);

    // Hidden, the body and its collider leave the simulation; shown, they come back where the
    // object is.
    ASSERT_EQ(world().bodyCount(), 2u);
    ASSERT_EQ(world().colliderCount(), 1u);
    o.setActive(false);
    step();
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_FALSE(b.inWorld());
    o.setPosition({-5, 3, 0});
    o.setActive(true);
    step();
    EXPECT_TRUE(b.inWorld());
    EXPECT_EQ(world().colliderCount(), 1u);
    EXPECT_NEAR(o.position().x, -5, 1e-4f);

    // Removed, it is gone for good.
    engine.destroy(o);
    step();
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(world().colliderCount(), 0u);
}

}  // namespace
