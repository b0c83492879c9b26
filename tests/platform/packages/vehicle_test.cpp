// The vehicle package on real physics: a four-wheeled car on a flat ground, driven by the
// input axes and the on-screen controls, in both handling presets; and the chase camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/mobile_controls.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Puts a four-wheeled car on a flat slab, drives it with simulated input and checks both the
// controller's readings and the motion of the body. Axis overrides or pressed touch buttons become
// the controller's throttle and steer inputs, the wheels act on the rigid body, and the chase
// camera follows the resulting pose. Handling preset, control mode and touch input are reached
// through static VehiclePhysics calls, not through the car. Frames last 1/64 s, which is exact in
// binary, and a changed axis or button shows in the car only after frames have run.
constexpr double kDt = 1.0 / 64;

// The car and controller pointers refer to the scene built last; SetUp assigns them again whenever
// it runs, so a test may call it to start over with a new car.
class VehicleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The preset comparison runs SetUp three times in one test, so both registrations have to
        // tolerate being repeated.
        registerPhysicsTypes(testsupport::session().types());
        registerPackageTypes(testsupport::session().types());
        e.buildScene("Track", [&](Engine& en) {
            SceneObject& ground = en.createObject("Ground");
            ground.setPosition({0, -0.5f, 0});
            // One metre thick and centred at -0.5, so the top surface lies at y = 0.
            ground.addComponent<BoxCollider>().size = {2000, 1, 2000};

            SceneObject& car = en.createObject("Car");
            car.setPosition({0, 0.6f, 0});
            auto& body = car.addComponent<RigidBody>();
            body.mass = 1200;
            body.centerOfMass = {0, -0.3f, 0};
            auto& shell = car.addComponent<BoxCollider>();
            shell.size = {1.8f, 0.6f, 4.2f};
            // The shell spans 0 to 0.6 above the car's origin, which starts 0.6 above the ground,
            // so the wheels and not the box carry the car.
            shell.center = {0, 0.3f, 0};
            controller = &car.addComponent<VehicleController>();
            const Vec3 corners[4] = {
                {-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
            for (int i = 0; i < 4; ++i) {
                SceneObject& w = en.createObject("Wheel" + std::to_string(i), &car);
                w.setLocalPosition(corners[i]);
                auto& wheel = w.addComponent<PhysicsWheel>();
                VehicleWheel slot;
                slot.wheel = wheel.ref<PhysicsWheel>();
                // Corners 0 and 1 have positive z, the front; the order of the corners array
                // therefore decides which wheels steer and which drive.
                slot.steer = i < 2;
                slot.drive = i >= 2;  // rear-wheel drive
                controller->wheels.push_back(slot);
            }
            // The local reference hides the member of the same name, hence the explicit this.
            this->car = &car;
        });
        e.runFor(1, kDt);  // settle on the suspension
    }
    Input& input() { return e.service<Input>(); }
    RigidBody& body() { return *car->getComponent<RigidBody>(); }
    // Angle between where the car points and where it goes, degrees.
    float slipAngle() {
        // Height is dropped from both vectors so that suspension bounce and body pitch do not
        // count as slip. Heading +z while moving along (1, 0, 1) gives 45 degrees.
        Vec3 v = body().velocity();
        v.y = 0;
        Vec3 f = car->forward();
        f.y = 0;
        return math::angle(f, v);
    }
    Engine e;
    SceneObject* car = nullptr;
    VehicleController* controller = nullptr;
};

TEST_F(VehicleTest, DisabledControllerLeavesTheCarAlone) {
    controller->setEnabled(false);
    input().setAxisOverride("Vertical", 1);
    e.runFor(3, kDt);
    // Speed is in km/h, so this allows less than 0.28 m/s of residual creep.
    EXPECT_LT(controller->speed(), 1.f);
    for (const auto& w : controller->wheels) EXPECT_EQ(w.wheel->motorTorque, 0);
}

TEST_F(VehicleTest, ThrottleDrivesForwardAndReportsKilometresPerHour) {
    input().setAxisOverride("Vertical", 1);
    e.runFor(4, kDt);
    EXPECT_GT(controller->forwardSpeed(), 30.f);
    // Metres per second times 3.6: a body at 10 m/s must read 36.
    EXPECT_NEAR(controller->speed(), glm::length(body().velocity()) * 3.6f, 1e-3);
    EXPECT_GT(car->position().z, 10.f);
    EXPECT_NEAR(car->position().x, 0, 0.5f);  // straight on

    // The pedal the other way brakes first, then reverses once the car has stopped.
    input().setAxisOverride("Vertical", -1);
    e.runFor(2, kDt);
    EXPECT_LT(controller->forwardSpeed(), 20.f);
    e.runFor(6, kDt);
    // Forward speed is signed, so a negative value means the car is rolling backwards.
    EXPECT_LT(controller->forwardSpeed(), -5.f);
    // The margin of 3 allows a slight overshoot of the reverse limit.
    EXPECT_GE(controller->forwardSpeed(), -controller->reverseSpeed - 3);
}

TEST_F(VehicleTest, DisablingMidDriveTakesTheHandsOff) {
    input().setAxisOverride("Vertical", 1);
    input().setAxisOverride("Horizontal", 1);
    e.runFor(2, kDt);
    controller->setEnabled(false);
    // No frame runs between disabling and these checks, so the disabling call itself has to clear
    // torque and steering.
    for (const auto& w : controller->wheels) {
        EXPECT_EQ(w.wheel->motorTorque, 0);
        EXPECT_EQ(w.wheel->steerAngle, 0);
    }
    const float before = controller->speed();
    e.runFor(2, kDt);
    EXPECT_LT(controller->speed(), before);  // coasting, not driven
}

TEST_F(VehicleTest, DriftPresetLetsTheRearGoWhereSimpleHoldsIt) {
    // The same run in both presets: straight up to speed, then full throttle and full lock.
    auto worstSlip = [&](int preset) {
        // Cleared before SetUp, whose settling second would otherwise be driven with the inputs
        // left by the previous run.
        input().clearAxisOverride("Vertical");
        input().clearAxisOverride("Horizontal");
        SetUp();
        // Chosen after settling, so the drift car also comes to rest under the simple preset left
        // by the first run and both drives start alike.
        VehiclePhysics::SetBehavior(preset);
        input().setAxisOverride("Vertical", 1);
        e.runFor(4, kDt);
        input().setAxisOverride("Horizontal", 1);
        float worst = 0;
        // Two seconds of frames, sampled one by one because the largest angle may come mid-turn
        // and shrink again before the end.
        for (int i = 0; i < 128; ++i) {
            e.frame(kDt);
            worst = std::max(worst, slipAngle());
        }
        return worst;
    };
    const float simple = worstSlip(VehiclePhysics::BehaviorSimple);
    const float drift = worstSlip(VehiclePhysics::BehaviorDrift);
    EXPECT_LT(simple, 15.f);
    // Relative to the simple run: a worst slip of 12 degrees there requires more than 22 here.
    EXPECT_GT(drift, simple + 10) << "simple " << simple << ", drift " << drift;
}

TEST_F(VehicleTest, OnScreenControlsFollowTheControlMode) {
    SceneObject& gas = e.createObject("Gas");
    gas.addComponent<VehicleTouchButton>().action = VehicleTouchButton::Throttle;
    SceneObject& right = e.createObject("Right");
    right.addComponent<VehicleTouchButton>().action = VehicleTouchButton::Right;
    // The handlers are called directly, so no pointer has to be placed over the buttons.
    gas.getComponent<VehicleTouchButton>()->onPointerDown();
    right.getComponent<VehicleTouchButton>()->onPointerDown();
    e.runFor(0.05, kDt);  // a physics step reads the controls
    EXPECT_FLOAT_EQ(controller->throttleInput(), 1);
    EXPECT_FLOAT_EQ(controller->steerInput(), 1);

    // With the steering wheel, the steering buttons no longer count; the pedals still do.
    VehiclePhysics::SetMobileController(VehiclePhysics::ControllerSteeringWheel);
    e.runFor(0.05, kDt);  // a physics step reads the controls
    EXPECT_FLOAT_EQ(controller->throttleInput(), 1);
    EXPECT_FLOAT_EQ(controller->steerInput(), 0);
    // Written straight into the shared touch state, standing in for a dragged wheel; sign and size
    // must reach the steer input unchanged.
    VehiclePhysics::mobileInput().wheel = -0.5f;
    e.runFor(0.05, kDt);  // a physics step reads the controls
    EXPECT_FLOAT_EQ(controller->steerInput(), -0.5f);

    gas.setActive(false);  // a hidden control lets go
    e.runFor(0.05, kDt);   // a physics step reads the controls
    EXPECT_FLOAT_EQ(controller->throttleInput(), 0);
}

TEST(VehicleSteeringWheel, TurnsWithTheDragAndSpringsBack) {
    registerPackageTypes(testsupport::session().types());
    Engine e;
    VehicleSteeringWheel* wheel = nullptr;
    e.buildScene("Hud", [&](Engine& en) {
        wheel = &en.createObject("Wheel").addComponent<VehicleSteeringWheel>();  // centre (0, 0)
    });
    auto& in = e.service<Input>();
    // The pointer is in place and a frame has passed before the press, so the drag is measured
    // from the top.
    in.pointerMove({0, 100});  // top of the wheel
    e.frame(kDt);
    wheel->onPointerDown();
    // A quarter turn clockwise, then past full lock.
    for (Vec2 p : {Vec2(70, 70), Vec2(100, 0)}) {
        in.pointerMove(p);
        e.frame(kDt);
    }
    EXPECT_NEAR(wheel->angle(), 90, 1e-3);
    // The shared value is a fraction of full lock, not an angle.
    EXPECT_NEAR(VehiclePhysics::mobileInput().wheel, 90 / wheel->maxAngle, 1e-5);
    // Three more quarter turns bring the drag to 360 degrees in total, and the angle must stop at
    // maxAngle.
    for (Vec2 p : {Vec2(0, -100), Vec2(-100, 0), Vec2(0, 100)}) {
        in.pointerMove(p);
        e.frame(kDt);
    }
    EXPECT_FLOAT_EQ(wheel->angle(), wheel->maxAngle);
    wheel->onPointerUp();
    e.runFor(0.25, kDt);  // back at 400 degrees per second
    EXPECT_NEAR(wheel->angle(), wheel->maxAngle - 100, 1e-3);
    // Another second allows 400 degrees of return, more than is left, so the wheel must stop at
    // exactly zero without swinging past it.
    e.runFor(1, kDt);
    EXPECT_EQ(VehiclePhysics::mobileInput().wheel, 0);
}

TEST(VehiclePhysicsSettings, UnknownValuesAreRefusedWithAWarning) {
    log::Capture logs;
    // These defaults hold only if no preset or mode set by an earlier test has carried over.
    EXPECT_EQ(VehiclePhysics::behavior(), VehiclePhysics::BehaviorSimple);
    EXPECT_EQ(VehiclePhysics::mobileController(), VehiclePhysics::ControllerTouchButtons);
    VehiclePhysics::SetBehavior(2);
    VehiclePhysics::SetBehavior(7);
    VehiclePhysics::SetMobileController(2);
    // Refused although the larger 2 was accepted, so the check is more than an upper bound; the
    // earlier value stays.
    VehiclePhysics::SetMobileController(1);
    EXPECT_EQ(VehiclePhysics::behavior(), 2);
    EXPECT_EQ(VehiclePhysics::mobileController(), 2);
    // One line for each refused call, none for the accepted ones; asserted because the next line
    // indexes the list.
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(logs.lines()[0].level, log::Level::Warning);
}

TEST_F(VehicleTest, ChaseCameraFollowsItsTargetWhileEnabled) {
    SceneObject& rig = e.createObject("Rig");
    auto& cam = rig.addComponent<ChaseCamera>();
    cam.target = car->ref();
    cam.distance = 8;
    cam.height = 2;
    cam.pitch = 18;
    // A single frame must be enough: the first placement is immediate, with no easing in from
    // where the rig was created.
    e.frame(kDt);
    // Placed behind and above the car, looking along its heading, tilted down.
    Vec3 offset = rig.position() - car->position();
    EXPECT_NEAR(offset.z, -8, 0.05f);
    EXPECT_NEAR(offset.y, 2, 0.05f);
    // Pitch is taken as set, not aimed at the car: 2 up and 8 back would give about 14 degrees.
    EXPECT_NEAR(rig.eulerAngles().x, 18, 0.01f);

    input().setAxisOverride("Vertical", 1);
    e.runFor(4, kDt);
    // At rest the gap is sqrt(8² + 2²), about 8.25, which the two bounds bracket.
    const float gap = glm::length(rig.position() - car->position());
    EXPECT_GT(gap, 6.f);
    EXPECT_LT(gap, 14.f);  // keeps up, with some lag

    cam.setEnabled(false);
    // The throttle is still held, so the car keeps driving away while the rig has to stay exactly
    // here.
    const Vec3 left = rig.position();
    e.runFor(1, kDt);
    EXPECT_EQ(rig.position(), left);
    cam.setEnabled(true);
    // With an empty target the enabled camera holds its place too.
    cam.target.reset();
    e.runFor(1, kDt);
    EXPECT_EQ(rig.position(), left);
}

}  // namespace

namespace {
// A target that is set but hidden does not freeze the rig as an empty one does: after one frame it
// already sits 8 behind the car.
TEST_F(VehicleTest, ChaseCameraWhoseTargetIsHiddenFollowsTheDrivenVehicle) {
    SceneObject& stand = e.createObject("Parked");  // the scene's placeholder target, not shown
    stand.setActive(false);
    SceneObject& rig = e.createObject("Rig");
    auto& cam = rig.addComponent<ChaseCamera>();
    cam.target = stand.ref();
    cam.distance = 8;
    e.frame(kDt);
    Vec3 offset = rig.position() - car->position();
    EXPECT_NEAR(offset.z, -8, 0.05f);
}
}  // namespace
