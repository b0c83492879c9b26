// Bringing a car back onto the road: below the ground, upside down, stuck, and the cases that
// must leave it alone.
#include "platform/packages/road_recovery.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 64;

class RoadRecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerPhysicsTypes(testsupport::session().types());
        registerPackageTypes(testsupport::session().types());
        // Ground, a road from (0,0,0) north to (0,0,100) then east to (100,0,100), and a car.
        e.buildScene("Yard", [&](Engine& en) {
            SceneObject& ground = en.createObject("Ground");
            ground.setPosition({0, -0.5f, 0});
            ground.addComponent<BoxCollider>().size = {400, 1, 400};
            SceneObject& road = en.createObject("Route");
            for (Vec3 p : {Vec3(0, 0, 0), Vec3(0, 0, 100), Vec3(100, 0, 100)})
                en.createObject("P", &road).setPosition(p);
            SceneObject& fadeObj = en.createObject("Fade");
            fadeObj.setActive(false);
            SceneObject& car = en.createObject("Car");
            car.setPosition({0, 0.5f, 10});
            car.addComponent<RigidBody>().mass = 1000;
            car.addComponent<BoxCollider>().size = {1.8f, 1, 4};
            recovery = &car.addComponent<RoadRecovery>();
            recovery->fade = fadeObj.ref();
        });
        e.runFor(0.5, kDt);
    }

    SceneObject& car() { return *e.find("Car"); }
    RigidBody& body() { return *car().getComponent<RigidBody>(); }

    Engine e;
    Input& in = e.service<Input>();
    RoadRecovery* recovery = nullptr;
};

TEST_F(RoadRecoveryTest, NearestRoadPointFacesAlongTheRoad) {
    struct Case {
        Vec3 at;
        Vec3 point;
        float yaw;
    };
    const Case cases[] = {
        {{-30, 0, 40}, {0, 0, 40}, 0},       // beside the first stretch
        {{50, -20, 130}, {50, 0, 100}, 90},  // beside the second, far below
        {{0, 0, -50}, {0, 0, 0}, 0},         // before the start
        {{200, 0, 100}, {100, 0, 100}, 90},  // beyond the end: the last stretch's way
    };
    for (const Case& c : cases) {
        Vec3 p;
        float yaw = -1;
        ASSERT_TRUE(recovery->nearestRoadPoint(c.at, p, yaw));
        EXPECT_NEAR(p.x, c.point.x, 1e-3);
        EXPECT_NEAR(p.z, c.point.z, 1e-3);
        EXPECT_NEAR(yaw, c.yaw, 1e-3);
    }
    // The road by name is the one shown now: another level's route once the first is hidden,
    // none once that one is removed too.
    Vec3 p;
    float yaw = -1;
    e.find("Route")->setActive(false);
    SceneObject& other = e.createObject("Route");
    for (Vec3 q : {Vec3(500, 0, 0), Vec3(600, 0, 0)}) e.createObject("P", &other).setPosition(q);
    ASSERT_TRUE(recovery->nearestRoadPoint({550, 0, 20}, p, yaw));
    EXPECT_NEAR(p.x, 550, 1e-3);
    EXPECT_NEAR(yaw, 90, 1e-3);
    e.destroy(other);
    e.frame(kDt);
    EXPECT_FALSE(recovery->nearestRoadPoint({550, 0, 20}, p, yaw));
}

TEST_F(RoadRecoveryTest, CarIsPutBackWhenItFallsLiesUpsideDownOrIsStuck) {
    struct Case {
        const char* what;
        RoadRecovery::Reason reason;
        double notYet, by;  // seconds: still where it was after notYet, on the road by `by`
    };
    const Case cases[] = {
        {"fell", RoadRecovery::Reason::Fell, 0, 0.5},
        {"upside down", RoadRecovery::Reason::UpsideDown, 2.8, 3.5},
        {"stuck", RoadRecovery::Reason::Stuck, 4.8, 5.5},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        in.clearAxisOverride("Vertical");
        if (what == "fell") {
            car().setPosition({-40, -20, 60});  // off the world, under the ground
        } else if (what == "upside down") {
            car().setPositionAndRotation({30, 1.2f, 50},
                                         glm::angleAxis(glm::radians(180.f), Vec3(0, 0, 1)));
        } else {
            // Pinned: full throttle against a kinematic block on each side does not move it.
            car().setPositionAndRotation({30, 0.5f, 50}, Quat(1, 0, 0, 0));
            body().drag = 60;  // held where it is
            in.setAxisOverride("Vertical", 1);
        }
        body().setVelocity({0, 0, 0});
        e.runFor(c.notYet, kDt);
        EXPECT_EQ(recovery->recoveries(), count);
        e.runFor(c.by - c.notYet, kDt);
        ASSERT_EQ(recovery->recoveries(), count + 1);
        ++count;
        EXPECT_EQ(recovery->reason(), c.reason);
        EXPECT_TRUE(e.findPath("Fade")->activeSelf());  // behind a fade
        e.findPath("Fade")->setActive(false);
        // On the road beside where it was, upright, facing along it.
        const Vec3 p = car().position();
        EXPECT_NEAR(p.x, 0, 0.6f);
        EXPECT_GT(p.y, -0.2f);
        EXPECT_GT(car().up().y, 0.99f);
        EXPECT_NEAR(car().forward().z, 1, 1e-2);
        body().drag = 0;
        in.clearAxisOverride("Vertical");
        e.runFor(0.5, kDt);
    }
}

TEST_F(RoadRecoveryTest, LeavesParkedUndrivenAndFinishedCarsAlone) {
    // At rest on the grass without a foot on a pedal, for a long time: nothing.
    car().setPosition({40, 0.5f, 40});
    e.runFor(8, kDt);
    EXPECT_EQ(recovery->recoveries(), 0);
    // A package vehicle whose controller is off (standing by during a walk), pushed by the
    // walk's axis: nothing either.
    car().addComponent<VehicleController>().setEnabled(false);
    in.setAxisOverride("Vertical", 1);
    e.runFor(8, kDt);
    EXPECT_EQ(recovery->recoveries(), 0);
    // A kinematic (finished) car far below: left where the finish put it.
    car().getComponent<VehicleController>()->setEnabled(true);
    in.clearAxisOverride("Vertical");
    body().isKinematic = true;
    car().setPosition({40, -30, 40});
    e.runFor(1, kDt);
    EXPECT_EQ(recovery->recoveries(), 0);
}

}  // namespace
