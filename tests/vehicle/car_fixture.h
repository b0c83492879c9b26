// The vehicle tests' fixture: an engine with the test car's types registered (the car itself:
// tests/support/car.h), a seeded random source and fresh input. Frames use a binary-exact time
// step.
#pragma once

#include <gtest/gtest.h>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "support/car.h"
#include "support/fresh_session.h"

namespace vehicle_test {

using testsupport::buildCar;
using testsupport::Car;
using testsupport::CarOptions;
using testsupport::labelled;
using testsupport::loopSource;

// A power of two adds up without rounding, so expected frame numbers are exact: seconds(1) is 64
// frames, and a 0.1 s wait is over after 7 frames (0.109 s), not 6 (0.094 s).
inline constexpr double kDt = 1.0 / 64;

inline void registerAll() {
    testsupport::registerCarTypes(testsupport::session().types());
}

// An engine with the vehicle types registered, a seeded random source and fresh input.
class VehicleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerAll();
        testsupport::session().seedRandom(7);
    }

    engine::Input& input() { return e.service<engine::Input>(); }
    engine::PhysicsWorld& physics() { return e.service<engine::PhysicsWorld>(); }
    void frames(int n) { e.runFrames(n, kDt); }
    void seconds(double s) { e.runFor(s, kDt); }

    // The test framework makes a new fixture object for each test, so scene, services, time scale
    // and pending routines start afresh.
    engine::Engine e;
};

}  // namespace vehicle_test
