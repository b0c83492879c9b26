// Triggers and collisions: who hears of them, when, and what a collision carries.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/primitives.h"

using namespace engine;
using namespace physics_test;

namespace {

using ContactTest = PhysicsTest;
using Log = std::vector<std::string>;

// A flat square of two triangles at height y, facing up.
MeshPtr square(float half, float y) {
    auto m = std::make_shared<Mesh>();
    m->positions = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

TEST_F(ContactTest, KinematicBodyThroughATriggerEntersAndExitsOnceOnBothSides) {
    // Trigger: x in [-0.5, 0.5]. Mover: a body whose collider sits on a child object; each
    // shape reaches 0.5 m either side of its centre along x. Deep inside the trigger the
    // overlap is settled without contact points, near its faces by the contact test: the
    // events must not notice the change of method.
    enum Shape { kBox, kSphere, kCapsule };
    for (Shape shape : {kBox, kSphere, kCapsule}) {
        SCOPED_TRACE(shape);
        struct Scene : PhysicsTest {
            void TestBody() override {}
        } t;
        SceneObject& zone = t.object("Zone", {0, 0, 0});
        t.box(zone, {1, 1, 1}, true);
        t.record(zone);
        SceneObject& mover = t.object("Mover", {-2.05f, 0, 0});
        t.body(mover, 1, true);
        t.record(mover).setEnabled(false);  // disabled components hear contacts too
        SceneObject& shell = t.object("Shell", {-2.05f, 0, 0}, &mover);
        if (shape == kBox) t.box(shell, {1, 1, 1});
        if (shape == kSphere) shell.addComponent<SphereCollider>().radius = 0.5f;
        if (shape == kCapsule) {
            auto& c = shell.addComponent<CapsuleCollider>();
            c.radius = 0.5f;
            c.height = 2;
        }
        t.record(shell);
        t.step();

        // 10 cm a step: the shapes first overlap at x = −0.95 (5 cm deep), not at −1.05 (5 cm
        // apart).
        int enteredAt = -1, exitedAt = -1;
        for (int i = 1; i <= 40; ++i) {
            mover.setPosition({-2.05f + 0.1f * i, 0, 0});
            const size_t before = t.log.size();
            t.step();
            for (size_t k = before; k < t.log.size(); ++k) {
                if (t.log[k] == "Zone enter Shell" && enteredAt < 0) enteredAt = i;
                if (t.log[k] == "Zone exit Shell" && exitedAt < 0) exitedAt = i;
            }
        }
        EXPECT_EQ(enteredAt, 11);  // x = −0.95
        EXPECT_EQ(exitedAt, 31);   // x = 1.05, its left side past 0.5
        EXPECT_EQ(t.log, (Log{"Zone enter Shell", "Shell enter Zone", "Mover enter Zone",
                              "Zone exit Shell", "Shell exit Zone", "Mover exit Zone"}));
    }
}

TEST_F(ContactTest, TriggerAtRestOnTheGroundStaysInUntilMoved) {
    // A finish zone on a kinematic body of its own, half sunk in the static ground: one enter,
    // then nothing while neither side moves; moved clear by code it leaves, moved back it enters.
    ground();
    SceneObject& zone = object("Zone", {0, 0, 0});
    body(zone, 1, true);
    box(zone, {4, 2, 4}, true);
    record(zone);
    step(50);
    EXPECT_EQ(log, (Log{"Zone enter Ground"}));
    log.clear();
    zone.setPosition({0, 3, 0});
    step(20);
    zone.setPosition({0, 0.5f, 0});
    step(20);
    EXPECT_EQ(log, (Log{"Zone exit Ground", "Zone enter Ground"}));
}

TEST_F(ContactTest, HidingOrRemovingInsideATriggerSendsNoExit) {
    SceneObject& zone = object("Zone", {0, 0, 0});
    box(zone, {4, 4, 4}, true);
    record(zone);
    SceneObject& a = object("A", {0, 0, 0});
    body(a, 1, true);
    box(a, {1, 1, 1});
    SceneObject& b = object("B", {1, 0, 0});
    body(b, 1, true);
    box(b, {1, 1, 1});

    // A frame too short for a step delivers nothing yet.
    engine.frame(h() / 4);
    EXPECT_TRUE(log.empty());
    engine.frame(h() * 3 / 4);
    EXPECT_EQ(log, (Log{"Zone enter A", "Zone enter B"}));
    log.clear();

    a.setActive(false);
    engine.destroy(b);
    step(3);
    EXPECT_TRUE(log.empty());

    // Shown again inside, it enters again.
    a.setActive(true);
    step(3);
    EXPECT_EQ(log, (Log{"Zone enter A"}));
}

TEST_F(ContactTest, PairsWithoutABodyOrOfTwoTriggersReportNothing) {
    // Overlapping: a static trigger, a static solid, a trigger riding a kinematic body, and a
    // kinematic solid inside the static solid.
    SceneObject& zone = object("Zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    record(zone);
    SceneObject& wall = object("Wall", {0.5f, 0, 0});
    box(wall, {2, 2, 2});
    record(wall);
    SceneObject& rider = object("Rider", {0.2f, 0, 0});
    body(rider, 1, true);
    box(rider, {1, 1, 1}, true);
    record(rider);
    SceneObject& ghost = object("Ghost", {0.6f, 0, 0});
    body(ghost, 1, true);
    box(ghost, {0.5f, 0.5f, 0.5f});
    record(ghost);
    step(5);
    // Only pairs with a body and at most one trigger: the rider's trigger over the wall and
    // the ghost; the ghost's solid inside the static zone.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"Ghost enter Rider", "Ghost enter Zone", "Rider enter Ghost",
                        "Rider enter Wall", "Wall enter Rider", "Zone enter Ghost"}));
}

TEST_F(ContactTest, CollisionStartCarriesTheImpulseAndContactsOnTheTouchedSurface) {
    // The same drops onto a box slab and onto a triangle-mesh floor, both with their top at y = 0.
    for (bool meshFloor : {false, true}) {
        SCOPED_TRACE(meshFloor ? "mesh floor" : "box floor");
        Engine local;
        PhysicsTest::log.clear();
        Log events;
        SceneObject& floor = local.createObject("Floor");
        if (meshFloor) {
            floor.addComponent<MeshHolder>().mesh = square(20, 0);
            floor.addComponent<MeshCollider>();
        } else {
            floor.setPosition({0, -0.5f, 0});
            floor.addComponent<BoxCollider>().size = {40, 1, 40};
        }
        auto& floorRec = floor.addComponent<Recorder>();
        floorRec.log = &events;

        struct Drop {
            const char* name;
            Vec3 at;
            float speed;
        };
        // Hard: 10 m/s down on a 1 kg ball. Soft: set down from 5 mm.
        const Drop drops[] = {{"Hard", {-3, 2, 0}, -10}, {"Soft", {3, 0.505f, 0}, 0}};
        Recorder* recs[2];
        for (int i = 0; i < 2; ++i) {
            SceneObject& ball = local.createObject(drops[i].name);
            ball.setPosition(drops[i].at);
            auto& rb = ball.addComponent<RigidBody>();
            rb.setVelocity({0, drops[i].speed, 0});
            ball.addComponent<SphereCollider>().radius = 0.5f;
            recs[i] = &ball.addComponent<Recorder>();
            recs[i]->log = &events;
        }
        for (int i = 0; i < 100; ++i) local.frame(local.time().fixedDeltaTime);

        // Once each, on both sides, however long they rest there afterwards.
        ASSERT_EQ(recs[0]->collisions.size(), 1u);
        ASSERT_EQ(recs[1]->collisions.size(), 1u);
        ASSERT_EQ(floorRec.collisions.size(), 2u);
        const Collision& hard = recs[0]->collisions[0];
        const Collision& soft = recs[1]->collisions[0];
        EXPECT_EQ(hard.object, &floor);
        EXPECT_EQ(hard.body, nullptr);
        EXPECT_GT(glm::length(hard.impulse), 5.f);
        EXPECT_LT(glm::length(soft.impulse), 1.f);
        EXPECT_GT(hard.impulse.y, 0);  // pushes the ball up
        EXPECT_GT(hard.relativeVelocity.y, 5.f);
        for (const Collision* c : {&hard, &soft}) {
            ASSERT_FALSE(c->contacts.empty());
            for (const ContactPoint& p : c->contacts) {
                EXPECT_NEAR(p.point.y, 0, 0.05f);
                EXPECT_NEAR(p.normal.y, 1, 1e-3f);
            }
        }
        EXPECT_NEAR(hard.contacts[0].point.x, -3, 0.05f);
        EXPECT_NEAR(soft.contacts[0].point.x, 3, 0.05f);

        // The floor's view: the other side, the opposite impulse and normals.
        const Collision& fromFloor = floorRec.collisions[0].collider->object().name() == "Hard"
                                         ? floorRec.collisions[0]
                                         : floorRec.collisions[1];
        EXPECT_EQ(fromFloor.object->name(), "Hard");
        EXPECT_EQ(fromFloor.body, &fromFloor.object->getComponent<RigidBody>()[0]);
        EXPECT_NEAR(glm::length(fromFloor.impulse + hard.impulse), 0, 1e-4f);
        EXPECT_NEAR(fromFloor.contacts[0].normal.y, -1, 1e-3f);
    }
}

TEST_F(ContactTest, MeshColliderRebuildsWhenItsMeshChanges) {
    SceneObject& floor = object("Floor", {0, 0, 0});
    MeshPtr mesh = square(5, 0);
    floor.addComponent<MeshHolder>().mesh = mesh;
    auto& collider = floor.addComponent<MeshCollider>();
    step();
    auto heightAt = [&](Vec3 from) {
        RaycastHit hit;
        return world().raycast(from, {0, -1, 0}, 50, hit) ? hit.point.y : -100.f;
    };
    EXPECT_NEAR(heightAt({1, 10, 1}), 0, 1e-4f);

    // Changed in place (as a dent does), then handed over again.
    std::vector<Vec3> raised = mesh->positions;
    for (Vec3& p : raised) p.y = 1;
    mesh->setPositions(raised);
    collider.setMesh(mesh);
    step();
    EXPECT_NEAR(heightAt({1, 10, 1}), 1, 1e-4f);

    // Replaced by another mesh.
    collider.setMesh(square(2, -1));
    step();
    EXPECT_NEAR(heightAt({1, 10, 1}), -1, 1e-4f);
    EXPECT_EQ(heightAt({3, 10, 3}), -100.f);

    // On a dynamic body the mesh collides as its convex hull.
    SceneObject& crate = object("Crate", {0, 3, 0});
    body(crate, 5);
    crate.addComponent<MeshHolder>().mesh = primitives::box({1, 1, 1});
    crate.addComponent<MeshCollider>();
    step(150);
    EXPECT_NEAR(crate.position().y, -0.5f, 0.03f);
}

}  // namespace

TEST(SleepingColliderTest, AStaticColliderLongAtRestStillSeesEveryChangeAtTheNextStep) {
    // A static trigger left alone for three seconds of steps (long enough to leave the per-step
    // work), then changed one way or another so that it now overlaps a kinematic body at the
    // origin: the enter comes in the very next step, as for a collider changed at once.
    struct Case {
        const char* what;
        Vec3 at;
        bool hiddenFirst;  // shown (overlapping) for one step, then hidden while it rests
        void (*change)(SceneObject& holder, SceneObject& gate, BoxCollider& box);
    };
    const Case cases[] = {
        {"moved",
         {5, 0, 0},
         false,
         [](SceneObject&, SceneObject& g, BoxCollider&) {
             g.setPosition({0, 0, 0});
         }},
        {"parent moved",
         {5, 0, 0},
         false,
         [](SceneObject& h, SceneObject&, BoxCollider&) {
             h.setPosition({-5, 0, 0});
         }},
        {"scaled",
         {1.5f, 0, 0},
         false,
         [](SceneObject&, SceneObject& g, BoxCollider&) {
             g.setLocalScale({4, 1, 1});
         }},
        {"shown again",
         {0, 0, 0},
         true,
         [](SceneObject&, SceneObject& g, BoxCollider&) { g.setActive(true); }},
        {"enabled",
         {0, 0, 0},
         false,
         [](SceneObject&, SceneObject&, BoxCollider& b) { b.setEnabled(true); }},
        {"grown, fields said changed",
         {1.5f, 0, 0},
         false,
         [](SceneObject&, SceneObject&, BoxCollider& b) {
             b.size = {4, 1, 1};
             b.fieldsChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Scene : PhysicsTest {
            void TestBody() override {}
        } t;
        SceneObject& mover = t.object("Mover", {0, 0, 0});
        t.body(mover, 1, true);
        t.box(mover, {1, 1, 1});
        SceneObject& holder = t.object("Holder", {0, 0, 0});
        SceneObject& gate = t.object("Gate", c.at, &holder);
        BoxCollider& box = t.box(gate, {1, 1, 1}, true);
        t.record(gate);
        const bool enabling = std::string(c.what) == "enabled";
        if (enabling) box.setEnabled(false);
        t.step();
        if (c.hiddenFirst) {
            ASSERT_EQ(t.log, (Log{"Gate enter Mover"}));
            gate.setActive(false);
            t.log.clear();
        }
        t.step(150);
        ASSERT_TRUE(t.log.empty());
        c.change(holder, gate, box);
        t.step();
        EXPECT_EQ(t.log, (Log{"Gate enter Mover"}));
    }
}
