// The engine sound mix and its dependence on the car controller.
#include <gtest/gtest.h>

#include "tests/vehicle/car_fixture.h"

using namespace engine;
using namespace vehicle_test;

namespace {

class EngineAudioTest : public VehicleTest {
  protected:
    // The car with its controller switched off, so the speed ratio comes from the fields the
    // test sets (gas and revs) and nothing else moves them.
    void build(bool withController) {
        CarOptions o;
        o.ground = false;
        e.buildScene("Drive", [&](Engine& en) { car = buildCar(en, o); });
        car.controller->setEnabled(false);
        frames(1);
        if (!withController) car.audio->carController.reset();
    }
    Car car;
};

TEST_F(EngineAudioTest, LoopsAreSilentUntilTheEngineRuns) {
    build(true);
    car.controller->RPM = 3500;
    frames(2);
    for (AudioSource* s : {car.idle, car.running, car.reverse}) EXPECT_EQ(s->volume(), 0);
}

TEST_F(EngineAudioTest, MixFollowsTheSpeedRatio) {
    build(true);
    car.audio->isEngineRunning = true;
    // idle 0.1 -> 0.8, running 0.3 -> 1 (pitch 0.3 -> 2); the red line is 7000.
    struct Row {
        float gas, rpm;
        float idle, running, pitch;
    };
    const Row rows[] = {
        {0, 0, 0.1f, 0.3f, 0.3f},        // at speed ratio 0
        {0, 7000, 0.45f, 0.65f, 1.15f},  // no throttle: half of rpm / red line
        {1, 3500, 0.45f, 0.65f, 1.15f}, {1, 7000, 0.8f, 1.f, 2.f},  // ratio 1: the maxima
        {2, 14000, 0.8f, 1.f, 2.f},                                 // beyond: still the maxima
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gas << " " << r.rpm);
        car.controller->gasInput = r.gas;
        car.controller->RPM = r.rpm;
        car.reverse->setVolume(0.7f);
        frames(1);
        EXPECT_FLOAT_EQ(car.idle->volume(), r.idle);
        EXPECT_FLOAT_EQ(car.running->volume(), r.running);
        EXPECT_FLOAT_EQ(car.running->pitch, r.pitch);
        EXPECT_EQ(car.reverse->volume(), 0) << "a controller's ratio is never negative";
    }
}

TEST_F(EngineAudioTest, WithoutAControllerTheReverseLoopSoundsAtTheLastRatio) {
    build(false);
    car.audio->isEngineRunning = true;
    car.audio->speedRatio = 0.5f;
    car.running->setVolume(1);
    frames(1);
    EXPECT_FLOAT_EQ(car.idle->volume(), 0.45f);
    EXPECT_EQ(car.running->volume(), 0);
    EXPECT_FLOAT_EQ(car.reverse->volume(), 0.45f);
    EXPECT_FLOAT_EQ(car.reverse->pitch, 0.85f);

    // Engine off again: idle and running go quiet, the reverse loop is left as it was.
    car.audio->isEngineRunning = false;
    frames(1);
    EXPECT_EQ(car.idle->volume(), 0);
    EXPECT_FLOAT_EQ(car.reverse->volume(), 0.45f);
}

TEST_F(EngineAudioTest, RevLimiterWobbleIsComputedAboveItsThreshold) {
    build(true);
    car.controller->gasInput = 1;
    car.controller->RPM = 3500;  // ratio 0.5: below the 0.8 threshold
    frames(1);
    EXPECT_EQ(car.audio->revLimiter, 0);
    car.controller->RPM = 7000;  // ratio 1
    frames(1);
    const float t = static_cast<float>(e.time().time);
    EXPECT_NEAR(car.audio->revLimiter, (std::sin(t * 3) + 1) * 0.2f, 1e-5);
}

}  // namespace
