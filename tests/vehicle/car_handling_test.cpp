// The car controller's steering, brakes, brake light, wheel meshes and tyre effects, and
// the car's behaviour on a flat ground.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/mathf.h"
#include "tests/vehicle/car_fixture.h"

using namespace engine;
using namespace vehicle_test;

namespace {

class CarHandlingTest : public VehicleTest {
  protected:
    void build(CarOptions options = {}) {
        e.buildScene("Drive", [&](Engine& en) { car = buildCar(en, options); });
    }
    void buildFloating() {
        CarOptions o;
        o.ground = false;
        o.position = {0, 10, 0};
        build(o);
        physics().setGravity({0, 0, 0});
        car.controller->isEngineRunning = 2;  // no start sequence in the way
    }
    float forwardSpeed() const { return glm::dot(car.body->velocity(), car.root->forward()); }

    Car car;
};

TEST_F(CarHandlingTest, SteeringFollowsTheCurveAndCounterSteersIntoASlide) {
    buildFloating();
    CarController& c = *car.controller;
    c.steeringCurve = Curve::constant(30);
    struct Row {
        float steer;
        Vec3 velocity;
        float slip;   // expected slip angle
        float angle;  // expected front steering angle
    };
    const Row rows[] = {
        {1, {0, 0, 10}, 0, 30},                       // straight ahead
        {1, {10, 0, 10}, 48.0128f, 30 + 42.273689f},  // sliding right: turn further right
        {-1, {10, 0, 10}, 48.0128f, -30 + 42.273689f},
        {1, {-5, 0, 10}, 29.0546f, 30 - 24.443955f},  // sliding left
        {1, {30, 0, 5}, 82.4054f, 90},                // never beyond 90
        {1, {0, 0, -10}, 180, 30},                    // reversing: no counter-steer
        {1, {0, 0, 0}, 180, 30},                      // at rest
        {0.5f, {0, 0, 0.5f}, 180, 15},                // slower than 1 m/s forwards
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.steer << " (" << r.velocity.x << ", " << r.velocity.z << ")");
        input().setAxisOverride("Horizontal", r.steer);
        car.body->setVelocity(r.velocity);
        car.body->setAngularVelocity({0, 0, 0});
        frames(1);
        EXPECT_NEAR(c.slipAngle, r.slip, 1e-3);
        EXPECT_NEAR(car.wheels[0]->steerAngle, r.angle, 1e-3);
        EXPECT_EQ(car.wheels[1]->steerAngle, car.wheels[0]->steerAngle);
        EXPECT_EQ(car.wheels[2]->steerAngle, 0) << "the rear wheels do not steer";
    }
}

TEST_F(CarHandlingTest, FootBrakeSplitsFrontAndRearAndLightsTheBrakeLight) {
    buildFloating();
    CarController& c = *car.controller;  // brakePower 1500, brake light red at intensity 2
    struct Row {
        float forward, gas;
        bool handbrake;
        float brake, front, rear;
        bool light;
    };
    const Row rows[] = {
        {10, -1, false, 1, 1050, 450, true},  // reverse input while rolling forwards
        {10, -0.5f, false, 0.5f, 525, 225, true},
        {10, 0, false, 0, 0, 0, false},      // off the first frame the input is 0
        {-3, 1, false, 1, 1050, 450, true},  // throttle while rolling backwards
        {0.3f, -1, false, 0, 0, 0, false},   // nearly stopped: reverse input only drives
        {-0.3f, 1, false, 0, 0, 0, false},
        {0, 0, true, 0, 0, 1.5e6f, false},      // handbrake: rear only, no light
        {10, -1, true, 1, 1050, 1.5e6f, true},  // handbrake replaces the rear foot brake
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.forward << " " << r.gas << " " << r.handbrake);
        input().setAxisOverride("Vertical", r.gas);
        if (r.handbrake)
            input().press(Key::Space);
        else
            input().release(Key::Space);
        car.body->setVelocity({0, 0, r.forward});
        frames(1);
        EXPECT_FLOAT_EQ(c.brakeInput, r.brake);
        EXPECT_FLOAT_EQ(car.wheels[0]->brakeTorque, r.front);
        EXPECT_FLOAT_EQ(car.wheels[1]->brakeTorque, r.front);
        EXPECT_FLOAT_EQ(car.wheels[2]->brakeTorque, r.rear);
        EXPECT_FLOAT_EQ(car.wheels[3]->brakeTorque, r.rear);
        EXPECT_EQ(car.brakeLight->isKeywordEnabled("_EMISSION"), r.light);
        EXPECT_EQ(car.brakeLight->getColor("_EmissionColor"),
                  r.light ? Color(4, 0, 0, 4) : Color::black());
        if (r.handbrake) {
            EXPECT_EQ(c.clutch, 0);
        }
    }
}

TEST_F(CarHandlingTest, WithoutABrakeMaterialOnlyTheLightIsSkipped) {
    buildFloating();
    car.controller->brakeMaterial = nullptr;
    input().setAxisOverride("Vertical", -1);
    car.body->setVelocity({0, 0, 10});
    frames(1);
    EXPECT_FLOAT_EQ(car.wheels[0]->brakeTorque, 1050);
    EXPECT_FALSE(car.brakeLight->isKeywordEnabled("_EMISSION"));
}

TEST_F(CarHandlingTest, TyreEffectsAreMadePerWheelAtTheContactPatch) {
    build();
    frames(1);
    const WheelParticles& p = car.controller->wheelParticles;
    const Ref<ParticleEmitter>* smoke[] = {&p.FRWheel, &p.FLWheel, &p.RRWheel, &p.RLWheel};
    const Ref<Trail>* trails[] = {&p.FRWheelTrail, &p.FLWheelTrail, &p.RRWheelTrail,
                                  &p.RLWheelTrail};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(*smoke[i]);
        ASSERT_TRUE(*trails[i]);
        for (SceneObject* o : {&(*smoke[i])->object(), &(*trails[i])->object()}) {
            EXPECT_EQ(o->parent(), &car.wheels[i]->object()) << "follows the wheel's object";
            // Made at start, while the car stood level: one radius below the wheel's object.
            EXPECT_NEAR(glm::distance(o->localPosition(), Vec3(0, -car.wheels[i]->radius, 0)), 0,
                        1e-4);
            EXPECT_GT(std::fabs(glm::dot(o->localRotation(), kIdentity)), 1 - 1e-6f);
        }
    }
    EXPECT_NE(&(*smoke[0])->object(), &(*smoke[1])->object()) << "one copy per wheel";
}

TEST_F(CarHandlingTest, WheelMeshesTakeTheWheelPoses) {
    build();
    input().setAxisOverride("Vertical", 1);
    input().setAxisOverride("Horizontal", 1);
    seconds(1);
    for (int i = 0; i < 4; ++i) {
        Vec3 p;
        Quat q;
        car.wheels[i]->getWorldPose(p, q);
        EXPECT_NEAR(glm::distance(car.meshes[i]->position(), p), 0, 1e-4) << i;
        EXPECT_GT(std::fabs(glm::dot(car.meshes[i]->rotation(), q)), 1 - 1e-5f) << i;
    }
}

TEST_F(CarHandlingTest, SlipMakesSmokeAndTrailsButNotInTheAir) {
    // Airborne: the driven wheels spin freely with no contact, so nothing emits.
    buildFloating();
    input().setAxisOverride("Vertical", 1);
    seconds(1);
    ASSERT_GT(std::fabs(car.wheels[2]->rpm()), 100);
    EXPECT_FALSE(car.controller->wheelParticles.RRWheel->isEmitting());
    EXPECT_FALSE(car.controller->wheelParticles.RRWheelTrail->emitting);

    // On the ground with a strong engine: wheelspin at the rear.
    build();
    car.controller->motorPower = 400;
    input().setAxisOverride("Vertical", 1);
    bool smoked = false, trailed = false;
    for (int f = 0; f < 128 && !(smoked && trailed); ++f) {
        frames(1);
        smoked |= car.controller->wheelParticles.RRWheel->isEmitting();
        trailed |= car.controller->wheelParticles.RRWheelTrail->emitting;
    }
    EXPECT_TRUE(smoked);
    EXPECT_TRUE(trailed);
    // Standing still again with the handbrake on and no throttle: no slip, no smoke.
    input().setAxisOverride("Vertical", 0);
    input().press(Key::Space);
    seconds(8);
    EXPECT_LT(glm::length(car.body->velocity()), 0.2f);
    EXPECT_FALSE(car.controller->wheelParticles.RRWheel->isEmitting());
    EXPECT_FALSE(car.controller->wheelParticles.RRWheelTrail->emitting);
}

TEST_F(CarHandlingTest, ThrottleDrivesBrakesStopAndSteeringTurns) {
    build();
    CarController& c = *car.controller;
    input().setAxisOverride("Vertical", 1);
    seconds(7);
    const float cruising = forwardSpeed();
    EXPECT_GT(cruising, 8) << "throttle accelerates forwards";
    EXPECT_GT(c.speed, 0);
    EXPECT_GT(c.RPM, c.idleRPM);
    EXPECT_GE(c.currentGear, 1) << "and the box shifts up";

    // Reverse input while rolling forwards brakes, then drives backwards.
    input().setAxisOverride("Vertical", -1);
    seconds(1);
    EXPECT_GT(c.brakeInput, 0);
    EXPECT_LT(forwardSpeed(), cruising * 0.75f);
    seconds(6);
    EXPECT_LT(forwardSpeed(), 0) << "then reverses";

    // Throttle while rolling backwards brakes and drives forwards.
    input().setAxisOverride("Vertical", 1);
    frames(1);
    EXPECT_GT(c.brakeInput, 0);
    EXPECT_GE(car.wheels[2]->motorTorque, 0);
    seconds(4);
    EXPECT_GT(forwardSpeed(), 1);

    // The handbrake stops the car (a locked rear axle: about a quarter of g).
    input().setAxisOverride("Vertical", 0);
    input().press(Key::Space);
    seconds(10);
    EXPECT_LT(glm::length(car.body->velocity()), 0.5f);
    input().release(Key::Space);

    // Steering right turns the heading right.
    const Vec3 heading = car.root->forward();
    input().setAxisOverride("Vertical", 1);
    input().setAxisOverride("Horizontal", 1);
    seconds(3);
    EXPECT_GT(math::signedAngle(heading, car.root->forward(), {0, 1, 0}), 20);
}

}  // namespace
