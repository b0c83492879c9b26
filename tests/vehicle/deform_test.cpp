// Crash deformation: which vertices move and by how much, the impulse threshold, the crash
// sound, the object's own mesh copy and the mesh collider.
#include "vehicle/Deform.h"

#include <gtest/gtest.h>

#include "platform/core/mathf.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/primitives.h"
#include "support/fresh_session.h"
#include "tests/vehicle/car_fixture.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// One distance check covers the three axes. The tolerance absorbs the rounding from taking
// contacts to world space and back, and the actual point is printed because the macro shows just
// the distance.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_LT(glm::distance(a, b), 1e-5f) << a.x << " " << a.y << " " << a.z;
}

// The tests hand-build a Collision and pass it to onCollisionStart(), so the impulse and contact
// points are exact; the landing test at the end goes through physics instead. Deform holds two
// vertex arrays: startingVerticies is the undamaged reference and meshVerticies the current shape,
// which must match the holder's mesh after a dent.
class DeformTest : public VehicleTest {
  protected:
    // A body placed away from the origin and turned, so contacts must be brought into its frame.
    void build(MeshPtr mesh, bool collider = false) {
        e.buildScene("Crash", [&](Engine& en) {
            body = &en.createObject("Body");
            body->setPosition({10, 2, -3});
            body->setRotation(math::quatFromEuler({0, 90, 0}));
            holder = &body->addComponent<MeshHolder>();
            holder->mesh = mesh;
            if (collider) coll = &body->addComponent<MeshCollider>();
            deform = &body->addComponent<Deform>();
        });
        // Gives Deform its first frame, so the tests can index its vertex arrays as soon as
        // build() returns.
        frames(1);
    }
    // A collision at points given in the body's local frame.
    Collision hit(std::vector<Vec3> localPoints, Vec3 impulse = {0, 0, 5}) const {
        Collision c;
        c.impulse = impulse;
        // Contacts are stored in world space. With the body at (10, 2, -3) and turned 90 degrees
        // about y, local (0.3, -0.2, 0.5) becomes (10.5, 1.8, -3.3). A Deform that skipped the
        // conversion back would find no vertex near it.
        for (Vec3 p : localPoints) c.contacts.push_back({body->transformPoint(p), {0, 1, 0}, 0});
        return c;
    }
    // The mesh has positions but no triangles or normals, so a single vertex can be followed by
    // hand, and denting has to cope with those missing arrays.
    static MeshPtr meshOf(std::vector<Vec3> points) {
        auto m = std::make_shared<Mesh>();
        m->positions = std::move(points);
        return m;
    }

    SceneObject* body = nullptr;
    MeshHolder* holder = nullptr;
    MeshCollider* coll = nullptr;
    Deform* deform = nullptr;
};

// The push on a vertex is built per axis from the contact's local coordinates, not from the
// impulse direction. It is weakened by distance, clamped between 0 and a cap, scaled by the
// multiplier and then subtracted. So contact (0.3, -0.2, 0.5) moves a near vertex by (-0.1, 0,
// -0.1): x and z hit the 0.1 cap, and the negative y is clamped to 0.
TEST_F(DeformTest, PushComesFromTheContactsOwnCoordinates) {
    const Vec3 p{0.3f, -0.2f, 0.5f};
    struct Row {
        const char* what;
        Vec3 contact;
        float falloff, multiplier;
        Vec3 start, current, expected;
    };
    // Falloff 2 makes the distance factor negative beyond half the radius. A positive coordinate
    // then gives no push, while y = -0.2 gives a positive one that reaches the cap. The maxDeform
    // limit is tested before a push and not after: a vertex already 0.099 from its start still
    // takes the full 0.1 on x and z and ends about 0.17 away. The multiplier comes after the cap,
    // so 2 gives 0.2.
    const Row rows[] = {
        {"near vertex, x and z capped, y clamped to 0", p, 1, 1, p + Vec3(0.05f, 0, 0),
         p + Vec3(0.05f, 0, 0), p + Vec3(0.05f - 0.1f, 0, -0.1f)},
        {"outside the radius", p, 1, 1, p + Vec3(0.25f, 0, 0), p + Vec3(0.25f, 0, 0),
         p + Vec3(0.25f, 0, 0)},
        {"dented past maxDeform already", p, 1, 1, p + Vec3(0, 0, -0.05f),
         p + Vec3(0.12f, 0, -0.05f), p + Vec3(0.12f, 0, -0.05f)},
        {"just under maxDeform: a full further push", p, 1, 1, p + Vec3(0, -0.05f, 0),
         p + Vec3(0, 0.049f, 0), p + Vec3(-0.1f, 0.049f, -0.1f)},
        {"contact on the negative side moves nothing", Vec3(-0.3f, -0.2f, -0.5f), 1, 1,
         Vec3(-0.25f, -0.2f, -0.5f), Vec3(-0.25f, -0.2f, -0.5f), Vec3(-0.25f, -0.2f, -0.5f)},
        {"falloff 2 past half the radius, positive contact: nothing", Vec3(0.3f, 0.2f, 0.5f), 2, 1,
         Vec3(0.45f, 0.2f, 0.5f), Vec3(0.45f, 0.2f, 0.5f), Vec3(0.45f, 0.2f, 0.5f)},
        {"falloff 2 past half the radius, negative y: the sides swap", p, 2, 1,
         p + Vec3(0.15f, 0, 0), p + Vec3(0.15f, 0, 0), p + Vec3(0.15f, -0.1f, 0)},
        {"multiplier scales the capped push", p, 1, 2, p + Vec3(0.05f, 0, 0), p + Vec3(0.05f, 0, 0),
         p + Vec3(0.05f - 0.2f, 0, -0.2f)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        build(meshOf({r.start}));
        deform->damageFalloff = r.falloff;
        deform->damageMultiplier = r.multiplier;
        // Changing just the current position fakes an earlier dent, because its depth is the
        // distance from startingVerticies.
        deform->meshVerticies[0] = r.current;
        deform->onCollisionStart(hit({r.contact}));
        expectNear(deform->meshVerticies[0], r.expected);
        expectNear(holder->mesh->positions[0], r.expected);
        // The starting position must survive the hit, or later hits would measure the dent from a
        // moved reference.
        expectNear(deform->startingVerticies[0], r.start);
    }
}

TEST_F(DeformTest, ContactsApplyInOrderAndSeeEachOthersDents) {
    // With a small multiplier the first contact moves the vertex by 0.025 per axis, into the
    // reach of the second contact (0.22 away before): only that order moves it twice.
    const Vec3 v{0.5f, 0.3f, 0.5f};
    // The vertex goes from (0.5, 0.3, 0.5) to (0.475, 0.275, 0.475). Its distance to the second
    // contact falls from 0.22 to about 0.198, just inside the reach.
    const Vec3 first = v + Vec3(0.05f, 0, 0), second = v - Vec3(0.22f, 0, 0);
    const Vec3 afterFirst = v - Vec3(0.025f);
    for (bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "first, second" : "second, first");
        build(meshOf({v}));
        deform->damageMultiplier = 0.25f;
        deform->onCollisionStart(inOrder ? hit({first, second}) : hit({second, first}));
        const Vec3 moved = deform->meshVerticies[0];
        if (inOrder) {
            // The margin is small because the vertex lies at the very edge of the second contact's
            // reach, where the push is almost nothing.
            EXPECT_LT(moved.x, afterFirst.x - 1e-4f);
            EXPECT_LT(moved.z, afterFirst.z - 1e-4f);
        } else {
            expectNear(moved, afterFirst);
        }
    }
}

TEST_F(DeformTest, OnlyImpulsesAboveTheMinimumDentAndSound) {
    AudioClip::named("crash_a", 0.5f);
    AudioClip::named("crash_b", 0.5f);
    const Vec3 p{0.3f, 0.2f, 0.5f};
    struct Row {
        const char* what;
        Vec3 impulse;
        bool sounds;
        bool dents;
    };
    const Row rows[] = {
        {"impulse exactly at the minimum", {0, 0, 1}, true, false},
        {"just over", {0, 0, 1.001f}, true, true},
        {"over, no sounds given", {0, 0, 3}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        build(meshOf({p + Vec3(0.05f, 0, 0)}));
        if (r.sounds)
            deform->collisionSounds = {AudioClip::find("crash_a"), AudioClip::find("crash_b")};
        // A new script for each row, so an answer left unused by a silent row cannot reach the
        // next. The value 1 picks the second clip, crash_b.
        auto scripted = std::make_shared<ScriptedRandom>();
        scripted->pushInt(1);
        testsupport::session().setRandom(scripted);
        auto& audio = e.service<AudioSystem>();
        audio.clearEvents();
        // The mesh version reveals whether new positions were handed over, independently of the
        // vertex comparison further down.
        const uint64_t version = holder->mesh->version();
        deform->onCollisionStart(hit({p}, r.impulse));
        const bool dented = holder->mesh->version() != version;
        EXPECT_EQ(dented, r.dents);
        EXPECT_EQ(deform->meshVerticies[0] != deform->startingVerticies[0], r.dents);
        // A sound needs both a hit above the minimum and at least one clip. With an empty clip
        // list the dent must still happen.
        const bool expectSound = r.sounds && r.dents;
        ASSERT_EQ(audio.events().size(), expectSound ? 1u : 0u);
        if (expectSound) {
            EXPECT_EQ(audio.events()[0].clip, "crash_b") << "the randomly picked sound";
            EXPECT_FLOAT_EQ(audio.events()[0].volume, 0.5f);
            SceneObject* temp = e.find("One shot audio");
            ASSERT_NE(temp, nullptr);
            // The sound is placed at the body's own position, not at the contact point.
            expectNear(temp->position(), body->position());
        }
    }
}

TEST_F(DeformTest, DentsTheObjectsOwnMeshAndHandsItToTheCollider) {
    MeshPtr shared = primitives::box({1, 1, 1});
    // A copy by value, since the test must notice if the shared mesh itself is changed.
    const std::vector<Vec3> original = shared->positions;
    SceneObject* twin = nullptr;
    e.buildScene("Crash", [&](Engine& en) {
        twin = &en.createObject("Twin");
        twin->addComponent<MeshHolder>().mesh = shared;
        body = &en.createObject("Body");
        holder = &body->addComponent<MeshHolder>();
        holder->mesh = shared;
        coll = &body->addComponent<MeshCollider>();
        deform = &body->addComponent<Deform>();
    });
    frames(1);
    ASSERT_TRUE(holder->hasInstance()) << "the body works on its own copy";
    EXPECT_EQ(deform->startingVerticies, original);

    // A corner of the unit box at (0.5, 0.5, 0.5), hit right there.
    deform->onCollisionStart(hit({{0.5f, 0.5f, 0.5f}}));
    EXPECT_NE(holder->mesh->positions, original);
    EXPECT_EQ(holder->mesh->positions, deform->meshVerticies);
    EXPECT_EQ(twin->getComponent<MeshHolder>()->mesh->positions, original)
        << "the shared asset is untouched";
    // The same mesh pointer is expected, not just equal vertices: collider and renderer share the
    // body's instance.
    EXPECT_EQ(coll->mesh, holder->mesh) << "later contacts meet the dented shape";

    // A hard hit with no contact points still hands the mesh over.
    const uint64_t version = holder->mesh->version();
    deform->onCollisionStart(hit({}));
    EXPECT_NE(holder->mesh->version(), version);
}

TEST_F(DeformTest, TheFacesRoundADentTurnWithItAndTheRestKeepTheirNormals) {
    build(primitives::plane(4, 4, 20));  // 0.2 m cells, facing +y
    deform->deformRadius = 0.8f;
    deform->maxDeform = 0.2f;
    const std::vector<Vec3> normals = holder->mesh->normals;
    // The loop below uses one index for both arrays, which needs exactly one normal per vertex.
    ASSERT_EQ(normals.size(), deform->startingVerticies.size());

    // Above the middle: the vertices round it sink, a bowl.
    deform->onCollisionStart(hit({{0, 0.3f, 0}}));
    const Mesh& m = *holder->mesh;
    int tilted = 0;
    for (size_t i = 0; i < m.normals.size(); ++i) {
        const Vec3 p = deform->startingVerticies[i];
        EXPECT_GT(m.normals[i].y, 0.5f) << "a face turned away at " << p.x << " " << p.z;
        EXPECT_NEAR(glm::length(m.normals[i]), 1, 1e-5f);
        // The 0.3 m margin exceeds a cell's diagonal, 0.2 * sqrt(2) = 0.283 m. Vertices beyond it
        // share no face with a moved one, so their normals must be exactly equal.
        if (glm::length(Vec2(p.x, p.z)) > deform->deformRadius + 0.3f) {
            EXPECT_EQ(m.normals[i], normals[i]) << "far from the dent at " << p.x << " " << p.z;
        }
        // A y of 0.999 is a tilt of about 2.6 degrees, so rounding alone does not count as tilted.
        if (m.normals[i].y < 0.999f) ++tilted;
    }
    EXPECT_GT(tilted, 20) << "the bowl's sides do not face the light differently";
}

// Here the physics step delivers the collision itself. The body carries 500 * 15 = 7500 units of
// momentum into the ground, far above the minimum impulse of 1, and one moved vertex is enough to
// pass.
TEST_F(DeformTest, AHardLandingDentsTheBody) {
    e.buildScene("Crash", [&](Engine& en) {
        SceneObject& ground = en.createObject("Ground");
        auto& box = ground.addComponent<BoxCollider>();
        box.size = {50, 1, 50};
        box.center = {0, -0.5f, 0};
        body = &en.createObject("Body");
        body->setPosition({0, 3, 0});
        body->addComponent<RigidBody>().mass = 500;
        body->addComponent<BoxCollider>();
        holder = &body->addComponent<MeshHolder>();
        holder->mesh = primitives::box({1, 1, 1});
        deform = &body->addComponent<Deform>();
        deform->deformRadius = 0.6f;
    });
    body->getComponent<RigidBody>()->setVelocity({0, -15, 0});
    seconds(1);
    EXPECT_NE(deform->meshVerticies, deform->startingVerticies);
}

}  // namespace
