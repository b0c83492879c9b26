// The traffic package's route driver on real physics: a traffic car fed the driver's own
// axes keeps to a closed route with right-angle bends, slows into them, and stops behind a
// body standing in its lane: behind a car going its way it waits its turn and moves up; held
// by something across the lane it backs off and tries again; it never runs into either.
#include "platform/packages/traffic_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/registry.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/traffic_car.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Lets a TrafficRoute driver steer a TrafficCar through simulated physics and judges the outcome
// from positions and speeds. A test first calls build(), which sets up ground, route, car and, if
// asked, a body in the lane, then repeats frame(), which hands the driver's axes to the car and
// advances the engine. One test watches the distance from the route and the speed in the bends,
// the other the gap to the body. With this step, 64 frames make one second.
constexpr double kDt = 1.0 / 64;

class TrafficRouteTest : public ::testing::Test {
  protected:
    // A rectangle of 80 x 50 m driven anticlockwise from its south-west corner, and the car
    // 10 m into the first side.
    // The blocker (a 3 t box, 2 x 1.6 x 2 m) stands 45 m along the first side, facing along
    // it or across it.
    void build(bool blocker, bool blockerAcross = true) {
        registerPhysicsTypes(testsupport::session().types());
        registerPackageTypes(testsupport::session().types());
        e.buildScene("Ring", [&](Engine& en) {
            SceneObject& ground = en.createObject("Ground");
            ground.setPosition({0, -0.5f, 0});
            ground.addComponent<BoxCollider>().size = {1000, 1, 1000};
            SceneObject& route = en.createObject("Route");
            for (Vec2 p : {Vec2(0, 0), Vec2(80, 0), Vec2(80, 50), Vec2(0, 50)})
                en.createObject("P", &route).setPosition({p.x, 0.3f, p.y});
            if (blocker) {
                SceneObject& box = en.createObject("Blocker");
                box.setPosition({45, 0.8f, 0});
                if (!blockerAcross) box.setRotation(math::quatFromEuler({0, 90, 0}));
                box.addComponent<RigidBody>().mass = 3000;
                box.addComponent<BoxCollider>().size = {2, 1.6f, 2};
                this->blocker = &box;
            }
            SceneObject& c = en.createObject("Car");
            c.setPosition({10, 0.5f, 0});
            c.setRotation(math::quatFromEuler({0, 90, 0}));
            auto& body = c.addComponent<RigidBody>();
            body.mass = 1100;
            body.centerOfMass = {0, 0.25f, 0};
            auto& shell = c.addComponent<BoxCollider>();
            shell.size = {1.76f, 0.56f, 4.1f};
            shell.center = {0, 0.5f, 0};
            traffic = &c.addComponent<TrafficCar>();
            traffic->maxSteerAngle = 30;
            traffic->fullTorque = 1600;
            const Vec3 corners[4] = {
                {-0.82f, 0, 1.3f}, {0.82f, 0, 1.3f}, {-0.82f, 0, -1.3f}, {0.82f, 0, -1.3f}};
            for (int i = 0; i < 4; ++i) {
                SceneObject& w = en.createObject("Wheel" + std::to_string(i), &c);
                w.setLocalPosition(corners[i]);
                TrafficCarWheel slot;
                slot.wheel = w.addComponent<PhysicsWheel>().ref<PhysicsWheel>();
                slot.steer = i < 2;
                slot.drive = i >= 2;
                traffic->wheels.push_back(slot);
            }
            driver = &c.addComponent<TrafficRoute>();
            driver->route = route.ref();
            car = &c;
        });
    }
    // A frame, with the driver's axes handed to the car as CarControl hands them.
    void frame() {
        const float v = driver->getAxis("Vertical");
        traffic->Move(v, v, 0, driver->getAxis("Horizontal"));
        e.frame(kDt);
    }
    float alongKmh() const {
        return glm::dot(car->getComponent<RigidBody>()->velocity(), car->forward()) * 3.6f;
    }

    Engine e;
    SceneObject* car = nullptr;
    SceneObject* blocker = nullptr;
    TrafficCar* traffic = nullptr;
    TrafficRoute* driver = nullptr;
};

TEST_F(TrafficRouteTest, KeepsToAClosedRouteAndSlowsIntoItsBends) {
    build(false);
    // Starts far above any real speed. If the car never came near a corner it would stay there and
    // fail the check on the bends.
    float worst = 0, fastest = 0, slowestInBend = 1e9f;
    int segmentsSeen = 0, last = -1;
    // One minute of driving; the first second is left out of the figures.
    for (int i = 0; i < 64 * 60; ++i) {
        frame();
        if (i < 64) continue;  // setting off
        worst = std::max(worst, driver->distanceFromRoute());
        fastest = std::max(fastest, alongKmh());
        const Vec3 p = car->position();
        // Close to a corner means near an end in both x and z: (78, 48) counts, (78, 25) in the
        // middle of a side does not.
        const bool nearCorner = (p.x < 6 || p.x > 74) && (p.z < 6 || p.z > 44);
        if (nearCorner) slowestInBend = std::min(slowestInBend, alongKmh());
        // Counts changes of segment, the first one included because last starts at -1. A lap has
        // four sides, so more than 5 means the car has gone on into a second lap.
        if (driver->segment() != last) ++segmentsSeen, last = driver->segment();
    }
    EXPECT_LT(worst, 3.f) << "the car left its route";
    EXPECT_GT(segmentsSeen, 5) << "it did not get round";
    EXPECT_GT(fastest, driver->cruiseSpeed * 0.8f);
    EXPECT_LT(slowestInBend, driver->cruiseSpeed * 0.8f) << "it takes the bends at full speed";
    EXPECT_EQ(driver->getAxis("Jump"), 0);
}

TEST_F(TrafficRouteTest, WaitsBehindACarGoingItsWayAndBacksOffFromOneAcrossTheLane) {
    struct Row {
        bool across;
        const char* what;
    };
    for (const Row& r : {Row{false, "a car going its way"}, Row{true, "a body across the lane"}}) {
        SCOPED_TRACE(r.what);
        build(true, r.across);
        const Vec3 held = blocker->position();
        auto gap = [&] { return blocker->position().x - 1 - (car->position().x + 2.05f); };
        float slowest = 0, closest = 1e9f, stoodAt = 0;
        bool backed = false, stood = false;
        for (int i = 0; i < 64 * 30; ++i) {
            frame();
            slowest = std::min(slowest, alongKmh());
            closest = std::min(closest, gap());
            backed = backed || driver->backingOff();
            if (!stood && i > 64 * 4 && std::fabs(alongKmh()) < 0.5f) stood = true, stoodAt = gap();
        }
        ASSERT_TRUE(stood) << "it never stops behind the body";
        EXPECT_LT(stoodAt, driver->stopDistance + 1) << "it stops short of the body";
        EXPECT_GT(closest, 0.2f) << "it ran into the body";
        EXPECT_LT(glm::distance(held, blocker->position()), 0.05f) << "it pushed the body";
        if (r.across) {
            EXPECT_TRUE(backed) << "it never backs off";
            EXPECT_LT(slowest, -1.f);
            EXPECT_GT(slowest, -driver->creepSpeed - 2) << "it backs off too fast";
        } else {
            EXPECT_FALSE(backed);
            EXPECT_GT(slowest, -1.f) << "it backed up";
            EXPECT_LT(gap(), driver->creepDistance + 1) << "it never moved up in its turn";
            EXPECT_GE(driver->getAxis("Vertical"), 0) << "standing, it asks for reverse";
        }
    }
}

}  // namespace
