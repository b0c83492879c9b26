// The walking packages: the waypoint mover and the on-foot character controller on physics.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/character_controller.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Moves two kinds of walker through small scenes and compares their positions with distances
// worked out from speed and time. The waypoint mover follows its list of points without physics or
// input. The character controller reads the input axes and moves a kinematic body over colliders,
// while a spy component on the same object records the triggers it enters. Frames of 1/64 s add up
// to whole seconds exactly, which permits the tight tolerances.
constexpr double kDt = 1.0 / 64;

TEST(WaypointMover, WalksThePointsAtItsSpeedAndStopsAtZero) {
    registerPackageTypes(testsupport::session().types());
    Engine e;
    WaypointMover* mover = nullptr;
    e.buildScene("Yard", [&](Engine& en) {
        SceneObject& a = en.createObject("A");
        SceneObject& b = en.createObject("B");
        b.setPosition({0, 0, 4});
        SceneObject& c = en.createObject("C");
        c.setPosition({4, 0, 4});
        SceneObject& walker = en.createObject("Walker");
        mover = &walker.addComponent<WaypointMover>();
        // The path is 4 along z, then 4 along x: at speed 2 each leg takes two seconds.
        mover->points = {a.ref(), b.ref(), c.ref()};
        mover->movementSpeed = 2;
        mover->loop = false;
    });
    SceneObject& walker = *e.find("Walker");
    e.runFor(1, kDt);  // reached A (at the start), halfway to B
    // Reaching A must cost no time, since one lost frame would leave the walker 1/32 short, far
    // outside the tolerance.
    EXPECT_NEAR(walker.position().z, 2, 1e-4);
    e.runFor(2, kDt);  // B, then halfway to C, facing +x
    EXPECT_NEAR(walker.position().x, 2, 1e-4);
    EXPECT_NEAR(walker.position().z, 4, 1e-4);
    EXPECT_NEAR(walker.eulerAngles().y, 90, 0.5f);

    // Zero speed pauses the walk without ending it; once the speed is restored, the remaining 2
    // units to C are covered.
    mover->movementSpeed = 0;
    const Vec3 stopped = walker.position();
    e.runFor(1, kDt);
    EXPECT_EQ(walker.position(), stopped);

    mover->movementSpeed = 2;
    e.runFor(3, kDt);  // the end of a non-looping path holds
    EXPECT_NEAR(walker.position().x, 4, 1e-4);
    EXPECT_TRUE(mover->finished());
}

// Stores the tag of each object whose trigger is entered, in order and with repeats, so a second
// entry into the same zone would show up in the list.
struct FinishSpy : Component {
    std::vector<std::string> entered;
    void onTriggerEnter(Collider& other) override { entered.push_back(other.object().tag()); }
};

TEST(CharacterController, WalksOnTheGroundAndEntersTriggerVolumes) {
    registerPhysicsTypes(testsupport::session().types());
    registerPackageTypes(testsupport::session().types());
    Engine e;
    CharacterController* walker = nullptr;
    FinishSpy* spy = nullptr;
    e.buildScene("Yard", [&](Engine& en) {
        SceneObject& ground = en.createObject("Ground");
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {100, 1, 100};
        SceneObject& step = en.createObject("Step");  // a 0.3 m kerb halfway
        // Its top is at 0.3 and it spans z from 3 to 5.
        step.setPosition({0, 0.15f, 4});
        step.addComponent<BoxCollider>().size = {10, 0.3f, 2};

        SceneObject& finish = en.createObject("HandOver");
        finish.setTag("Finish");
        finish.setPosition({0, 1, 8});
        auto& zone = finish.addComponent<BoxCollider>();
        // The zone has no body of its own; the person's kinematic body is what lets the pair
        // report an event.
        zone.isTrigger = true;
        zone.size = {4, 2, 1};

        SceneObject& person = en.createObject("Person");
        person.setPosition({0, 0.5f, 0});
        person.addComponent<RigidBody>().isKinematic = true;
        auto& capsule = person.addComponent<CapsuleCollider>();
        capsule.height = 1.8f;
        capsule.radius = 0.3f;
        // Half the height, which puts the feet at the object's origin: position y then reads
        // directly as the height of the ground underfoot.
        capsule.center = {0, 0.9f, 0};
        walker = &person.addComponent<CharacterController>();
        spy = &person.addComponent<FinishSpy>();
    });
    SceneObject& person = *e.find("Person");
    e.runFor(0.5, kDt);
    EXPECT_TRUE(walker->grounded());
    EXPECT_NEAR(person.position().y, 0, 1e-3);  // dropped onto the ground
    EXPECT_FALSE(walker->walking());

    e.service<Input>().setAxisOverride("Vertical", 1);
    // About 2.5 m/s, so 1.6 s ends at z = 4, the middle of the kerb.
    e.runFor(1.6, kDt);  // onto the kerb
    EXPECT_TRUE(walker->walking());
    EXPECT_NEAR(person.position().z, 4, 0.1f);
    EXPECT_NEAR(person.position().y, 0.3f, 1e-3);
    // Another 5 m: off the kerb at z = 5 and right through the zone, which spans 7.5 to 8.5.
    e.runFor(2, kDt);
    EXPECT_NEAR(person.position().z, 9, 0.1f);
    EXPECT_NEAR(person.position().y, 0, 1e-3);
    EXPECT_EQ(spy->entered, (std::vector<std::string>{"Finish"}));

    // Turning to walk sideways faces that way.
    e.service<Input>().setAxisOverride("Vertical", 0);
    e.service<Input>().setAxisOverride("Horizontal", 1);
    e.runFor(1, kDt);
    EXPECT_NEAR(person.eulerAngles().y, 90, 0.5f);
    // A full second at walking pace would give 2.5, so the bound leaves room for the turn.
    EXPECT_GT(person.position().x, 2);
}

}  // namespace
