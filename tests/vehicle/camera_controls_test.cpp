// The follow camera, the motion-smoothing fix-up, the traffic-car input bridge and the
// rotation holder; and the traffic car those drive.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/packages/traffic_route.h"
#include "tests/vehicle/car_fixture.h"
#include "vehicle/CameraController.h"
#include "vehicle/CarControl.h"
#include "vehicle/CustonController.h"
#include "vehicle/camshake.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// The bound is one absolute distance over all three axes, not a tolerance per axis. A failure
// prints only the first argument, so pass the measured value there.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_LT(glm::distance(a, b), tol) << a.x << " " << a.y << " " << a.z;
}

class CameraControlsTest : public VehicleTest {};

// The expected target is the vehicle's offset point pulled back 5 units along the normalized sum
// of velocity and heading. One physics step covers the fraction speed x step of the way there, and
// the step is 0.02 s.
TEST_F(CameraControlsTest, FollowCameraSettlesBehindTheTravelDirection) {
    struct Row {
        const char* what;
        float speed;
        Vec3 velocity;
        Vec3 expected;  // camera position after one step, from (0, 0, 0)
    };
    // Vehicle at (10, 0, 20), turned to face +x, scaled 2: offset (0, 1, -2) in its axes is
    // (-4, 2, 0) in the world.
    const Vec3 at{10, 0, 20};
    // The offset point is (10, 0, 20) + (-4, 2, 0) = (6, 2, 20). At rest the heading +x alone sets
    // the direction, giving the target (1, 2, 20); speed 25 covers 25 x 0.02 = 0.5 of the way from
    // the origin, to (0.5, 1, 10). The slide pulls back about (3.54, 0, 3.54) instead, to (2.46,
    // 2, 16.46).
    const Row rows[] = {
        {"at rest: jumps to the target when speed x step >= 1",
         50,
         {0, 0, 0},
         at + Vec3(-4, 2, 0) - Vec3(5, 0, 0)},
        {"speed 0 keeps its place", 0, {0, 0, 0}, {0, 0, 0}},
        {"halfway at speed x step = 0.5",
         25,
         {0, 0, 0},
         (at + Vec3(-4, 2, 0) - Vec3(5, 0, 0)) * 0.5f},
        // Sliding sideways: travel direction (1, 0, 1)/sqrt 2 after adding the heading.
        {"swings round behind the slide",
         50,
         {0, 0, 1},
         at + Vec3(-4, 2, 0) - math::normalize(Vec3(1, 0, 1)) * 5.f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh engine per row, so the first physics step falls in the second frame.
        Engine local;
        SceneObject* vehicle = nullptr;
        SceneObject* cam = nullptr;
        local.buildScene("Follow", [&](Engine& en) {
            vehicle = &en.createObject("Vehicle");
            vehicle->setPosition(at);
            vehicle->setRotation(math::quatFromEuler({0, 90, 0}));
            vehicle->setLocalScale({2, 2, 2});
            // Without this the vehicle would start to fall, and the expected positions assume it
            // stays at its height.
            vehicle->addComponent<RigidBody>().useGravity = false;
            cam = &en.createObject("Camera");
            auto& cc = cam->addComponent<CameraController>();
            cc.player = vehicle->ref();
            cc.Offset = {0, 1, -2};
            cc.speed = r.speed;
        });
        vehicle->getComponent<RigidBody>()->setVelocity(r.velocity);
        // One frame is 1/64 = 0.0156 s, short of the 0.02 s step, so the camera must still be at
        // the origin: it moves with physics steps, not with frames.
        local.runFrames(1, kDt);
        ASSERT_EQ(local.time().physicsStepCount, 0u);
        expectNear(cam->position(), {0, 0, 0});
        // Two frames add up to 0.031 s, which passes 0.02 once but not 0.04, so exactly one step
        // has run.
        local.runFrames(1, kDt);
        ASSERT_EQ(local.time().physicsStepCount, 1u);
        // The sliding vehicle moves 2 cm in the step; allow for either side of it.
        expectNear(cam->position(), r.expected, 0.03f);
        // Always facing the vehicle, world up kept.
        expectNear(cam->forward(), math::normalize(vehicle->position() - cam->position()), 0.01f);
        // A level right vector means the camera has no roll.
        EXPECT_NEAR(cam->right().y, 0, 1e-5);
    }
}

// Each update() starts a routine that leaves the body's interpolation alone at first, switches it
// off in the next physics step and back on in the one after.
TEST_F(CameraControlsTest, CamshakeTurnsSmoothingOffForOneStep) {
    camshake* shake = nullptr;
    camshake* bare = nullptr;
    RigidBody* rb = nullptr;
    e.buildScene("Shake", [&](Engine& en) {
        SceneObject& o = en.createObject("Cam");
        rb = &o.addComponent<RigidBody>();
        rb->isKinematic = true;
        rb->interpolation = Interpolation::Interpolate;
        shake = &o.addComponent<camshake>();
        bare = &en.createObject("NoBody").addComponent<camshake>();
    });
    frames(1);  // no physics step yet at 1/64
    shake->update();
    shake->update();  // two routines, both end with smoothing on
    EXPECT_EQ(rb->interpolation, Interpolation::Interpolate);
    std::vector<Interpolation> perStep;
    uint64_t steps = e.time().physicsStepCount;
    // Samples once per physics step. A frame is shorter than a step, so some frames run none and
    // are skipped, and no frame can hide a step by running two.
    while (perStep.size() < 3) {
        frames(1);
        if (e.time().physicsStepCount != steps) {
            steps = e.time().physicsStepCount;
            perStep.push_back(rb->interpolation);
        }
    }
    // Both routines were started between the same two steps, so they switch together. Had one
    // lagged behind, the second or third sample could read None.
    EXPECT_EQ(perStep, (std::vector<Interpolation>{Interpolation::None, Interpolation::Interpolate,
                                                   Interpolation::Interpolate}));

    log::Capture capture;
    bare->update();
    // Four frames last 0.0625 s, long enough for physics steps to run, so a routine acting on the
    // missing body would have had its chance to log.
    frames(4);
    EXPECT_TRUE(capture.lines().empty()) << "no rigid body: nothing happens";
    // The count covers the whole engine, so it also shows that the two routines of the other
    // object have ended.
    EXPECT_EQ(e.pendingRoutineCount(), 0u);

    // Scenes reach it by name.
    ASSERT_TRUE(e.call(*shake, "update"));
    // No frame has run since the call, so the new routine is still waiting.
    EXPECT_EQ(e.pendingRoutineCount(), 1u);
}

// The bridge calls Move once per physics step, whatever the frame rate, passing one vertical value
// as both accel and footbrake and a handbrake of 0.
TEST_F(CameraControlsTest, CarControlFeedsTheAxesToTheTrafficCarEveryStep) {
    TrafficCar* traffic = nullptr;
    e.buildScene("Traffic", [&](Engine& en) {
        SceneObject& o = en.createObject("Traffic");
        traffic = &o.addComponent<TrafficCar>();
        o.addComponent<CarControl>();
    });
    seconds(0.5);
    EXPECT_EQ(traffic->moveCount(), static_cast<int>(e.time().physicsStepCount));
    // Keeps the equality above from passing with zero moves in zero steps.
    EXPECT_GT(traffic->moveCount(), 0);
    const TrafficCar::Inputs& m = traffic->lastMove();
    EXPECT_EQ(m.accel, 0);
    EXPECT_EQ(m.footbrake, 0);
    EXPECT_EQ(m.handbrake, 0);
    EXPECT_EQ(m.steering, 0);

    input().setVirtualAxis("Vertical", -0.6f);
    input().setVirtualAxis("Horizontal", 0.25f);
    seconds(0.1);
    const TrafficCar::Inputs& n = traffic->lastMove();
    // The recorded inputs keep their sign: -0.6 arrives in both fields as it was set.
    EXPECT_FLOAT_EQ(n.accel, -0.6f) << "the vertical axis is both throttle and brake";
    EXPECT_FLOAT_EQ(n.footbrake, -0.6f);
    EXPECT_EQ(n.handbrake, 0);
    EXPECT_FLOAT_EQ(n.steering, 0.25f);
}

// The player's axes are given signs opposite to what the route calls for, so the sign checks fail
// if the player's values get through.
TEST_F(CameraControlsTest, ACarWithARouteDriverIsFedItsOwnAxesNotThePlayers) {
    TrafficCar* traffic = nullptr;
    TrafficRoute* driver = nullptr;
    e.buildScene("Traffic", [&](Engine& en) {
        SceneObject& route = en.createObject("Route");
        en.createObject("A", &route).setPosition({0, 0, 0});
        // From the origin, facing +z, this point lies 45 degrees to the left, which calls for
        // negative steering.
        en.createObject("B", &route).setPosition({-30, 0, 30});  // ahead and to the left
        SceneObject& o = en.createObject("Traffic");
        traffic = &o.addComponent<TrafficCar>();
        driver = &o.addComponent<TrafficRoute>();
        driver->route = route.ref();
        o.addComponent<CarControl>();
    });
    input().setVirtualAxis("Vertical", -0.6f);
    input().setVirtualAxis("Horizontal", 0.25f);
    seconds(0.2);
    const TrafficCar::Inputs& m = traffic->lastMove();
    // The driver is asked again after the run, so this holds only while its answer is the one it
    // gave at the last Move.
    EXPECT_FLOAT_EQ(m.accel, driver->getAxis("Vertical"));
    EXPECT_GT(m.accel, 0) << "the driver pulls away";
    EXPECT_FLOAT_EQ(m.footbrake, m.accel);
    EXPECT_FLOAT_EQ(m.steering, driver->getAxis("Horizontal"));
    EXPECT_LT(m.steering, 0) << "the route bends left";
}

TEST_F(CameraControlsTest, CarControlWithoutATrafficCarReportsIt) {
    e.buildScene("Traffic",
                 [&](Engine& en) { en.createObject("Lonely").addComponent<CarControl>(); });
    // Capturing starts after the scene is built, so the message has to come from the running
    // frames.
    log::Capture capture;
    seconds(0.1);
    EXPECT_TRUE(capture.contains("m_Car"));
}

TEST_F(CameraControlsTest, CustonControllerHoldsTheIdentityRotation) {
    SceneObject* held = nullptr;
    SceneObject* parent = nullptr;
    e.buildScene("Hold", [&](Engine& en) {
        parent = &en.createObject("Parent");
        // With a turned parent, a local identity rotation would not pass; the world rotation has
        // to be the identity.
        parent->setRotation(math::quatFromEuler({10, 45, 0}));
        held = &en.createObject("Held", parent);
        held->setLocalRotation(math::quatFromEuler({0, 30, 5}));
        held->addComponent<CustonController>();
    });
    frames(1);
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // allows about 0.16 degrees of error.
    EXPECT_GT(std::fabs(glm::dot(held->rotation(), kIdentity)), 1 - 1e-6f);
    // Turning the parent carries the child along, so the rotation must be reapplied in later
    // frames, not set just once.
    parent->rotate({0, 1, 0}, 60);
    frames(1);
    EXPECT_GT(std::fabs(glm::dot(held->rotation(), kIdentity)), 1 - 1e-6f);
}

// The traffic car on our ground: throttle drives, foot brake stops then reverses, steering
// turns, the handbrake locks the rear.
TEST_F(CameraControlsTest, TrafficCarDrivesBrakesReversesAndSteers) {
    Car car;
    TrafficCar* traffic = nullptr;
    e.buildScene("Traffic", [&](Engine& en) {
        car = buildCar(en);
        // The car's own controller writes to the same wheels; left enabled, it would compete with
        // the traffic car for their torque.
        car.controller->setEnabled(false);
        car.audio->setEnabled(false);
        traffic = &car.root->addComponent<TrafficCar>();
        // The two flags make wheels 0 and 1 steer and wheels 2 and 3 drive, which the torque and
        // steering checks below rely on.
        for (int i = 0; i < 4; ++i)
            traffic->wheels.push_back(
                {car.wheels[i]->ref<PhysicsWheel>(), car.meshes[i]->ref(), i < 2, i >= 2});
    });
    auto forward = [&] { return glm::dot(car.body->velocity(), car.root->forward()); };
    // Runs for s / 0.02 physics steps, so 4 s is 200 steps. Move comes before each frame so that a
    // step in it sees the new inputs, and the last ones stay on the wheels for the checks that
    // follow.
    auto drive = [&](float accel, float brake, float hand, float steer, double s) {
        const uint64_t end = e.time().physicsStepCount + static_cast<uint64_t>(s / 0.02);
        while (e.time().physicsStepCount < end) {
            traffic->Move(accel, brake, hand, steer);
            frames(1);
        }
    };
    drive(1, 0, 0, 0, 4);
    const float fast = forward();
    EXPECT_GT(fast, 5);
    EXPECT_EQ(car.wheels[0]->motorTorque, 0) << "only the driven wheels pull";
    EXPECT_GT(car.wheels[2]->motorTorque, 0);

    drive(-1, -1, 0, 0, 1);  // a negative accel does not drive; the foot brake brakes
    EXPECT_GT(car.wheels[0]->brakeTorque, 0);
    EXPECT_LT(forward(), fast * 0.7f);
    // Six seconds cover both the rest of the stop and the pull away backwards, with the same pedal
    // input throughout.
    drive(0, -1, 0, 0, 6);
    EXPECT_LT(forward(), -0.5f) << "stopped, the foot brake reverses";

    drive(0, 0, 1, 0, 4);
    // Uses the whole velocity, since the car enters this phase rolling backwards and a signed
    // forward speed would pass while it still did.
    EXPECT_LT(glm::length(car.body->velocity()), 0.5f);
    EXPECT_GT(car.wheels[2]->brakeTorque, 0);
    // Also shows that the foot brake's torque from the earlier phases has been cleared from the
    // front wheels.
    EXPECT_EQ(car.wheels[0]->brakeTorque, 0);

    const Vec3 heading = car.root->forward();
    drive(1, 0, 0, 1, 3);
    EXPECT_FLOAT_EQ(car.wheels[0]->steerAngle, traffic->maxSteerAngle);
    // A positive angle about +y is a turn to the right, matching positive steering.
    EXPECT_GT(math::signedAngle(heading, car.root->forward(), {0, 1, 0}), 20);
    // One physics step is enough: steering 7 must act as 1, giving exactly the full angle and not
    // seven times it.
    drive(5, 3, 0, 7, 0.02);
    EXPECT_FLOAT_EQ(car.wheels[0]->steerAngle, traffic->maxSteerAngle) << "inputs are clamped";
}

}  // namespace
