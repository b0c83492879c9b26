// The car controller: dashboard, input, engine model, gearbox, and the start sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/ui/pointer_trigger.h"
#include "support/fresh_session.h"
#include "tests/vehicle/car_fixture.h"

using namespace engine;
using namespace vehicle_test;

namespace {

bool sameRotation(const Quat& a, const Quat& b) {
    return std::fabs(glm::dot(a, b)) > 1 - 1e-6f;
}

class CarControllerTest : public VehicleTest {
  protected:
    void build(CarOptions options = {}) {
        e.buildScene("Drive", [&](Engine& en) { car = buildCar(en, options); });
    }
    // No ground and no gravity: the body keeps the velocity it is given and no wheel touches
    // anything, so the controller's inputs are whatever the test sets.
    void buildFloating() {
        CarOptions o;
        o.ground = false;
        o.position = {0, 10, 0};
        build(o);
        physics().setGravity({0, 0, 0});
    }
    // Revs frozen (engine off, no throttle) with a gear engaged: only the gearbox acts.
    void freezeRevs(float rpm, int gear) {
        CarController& c = *car.controller;
        c.isEngineRunning = 0;
        c.RPM = rpm;
        c.currentGear = gear;
        c.gearState = GearState::Running;
        c.clutch = 0.5f;
    }
    double now() const { return e.time().time; }

    Car car;
};

TEST_F(CarControllerTest, DashboardShowsRevsNeedleAndGear) {
    buildFloating();
    CarController& c = *car.controller;
    // Needle: 120 degrees at 0 rpm down to -120 at 110 % of the 7000 red line and beyond.
    struct Row {
        float rpm;
        GearState state;
        int gear;
        const char* rpmText;
        float needle;
        const char* gearText;
    };
    const Row rows[] = {
        {0, GearState::Neutral, 0, "0,000rpm", 120, "N"},
        {850, GearState::Running, 0, "0,850rpm", 120 - 240 * 850 / 7700.f, "1"},
        {1234.5f, GearState::CheckingChange, 2, "1,235rpm", 120 - 240 * 1234.5f / 7700.f, "3"},
        {7700, GearState::Changing, 4, "7,700rpm", -120, "5"},
        {12000, GearState::Neutral, 3, "12,000rpm", -120, "N"},
    };
    for (const Row& r : rows) {
        c.RPM = r.rpm;
        c.gearState = r.state;
        c.currentGear = r.gear;
        frames(1);
        SCOPED_TRACE(r.rpmText);
        EXPECT_EQ(car.rpmText->text, r.rpmText);
        EXPECT_EQ(car.gearText->text, r.gearText);
        EXPECT_TRUE(sameRotation(car.needle->rotation(), math::quatFromEuler({0, 0, r.needle})));
        EXPECT_EQ(c.RPM, r.rpm) << "an engine that is off keeps its revs";
    }
}

TEST_F(CarControllerTest, SpeedRatioFloorsTheThrottleAtHalf) {
    struct Row {
        float gas, rpm, expected;
    };
    const Row rows[] = {
        {0, 3500, 0.25f}, {0.3f, 7000, 0.5f}, {0.8f, 7000, 0.8f},
        {-1, 3500, 0.5f}, {2, 14000, 2.f},    {1, 0, 0.f},
    };
    CarController c;
    c.redLine = 7000;
    for (const Row& r : rows) {
        c.gasInput = r.gas;
        c.RPM = r.rpm;
        EXPECT_FLOAT_EQ(c.GetSpeedRatio(), r.expected) << r.gas << " " << r.rpm;
    }
}

TEST_F(CarControllerTest, AxisAndPedalsAddUp) {
    buildFloating();
    for (Mybutton* b : {car.gas, car.brake, car.left, car.right})
        b->sensitivity = 0;  // hold the ramp
    car.controller->isEngineRunning = 2;
    struct Row {
        float axis;
        bool gasDown;
        float gasPress;
        bool brakeDown;
        float brakePress;
        float expected;
    };
    const Row rows[] = {
        {1, true, 1, false, 0, 2},         // full axis plus full pedal
        {0, true, 0.5f, false, 0, 0.5f},   // pedal alone
        {0, false, 1, false, 0, 0},        // a released pedal adds nothing, whatever its ramp
        {0, true, 1, true, 0.25f, 0.75f},  // brake pedal subtracts after the gas pedal adds
        {-1, false, 0, true, 1, -2},       // reverse from both
    };
    for (const Row& r : rows) {
        input().setAxisOverride("Vertical", r.axis);
        input().setAxisOverride("Horizontal", r.axis);
        car.gas->isPressed = car.right->isPressed = r.gasDown;
        car.gas->dampenPress = car.right->dampenPress = r.gasPress;
        car.brake->isPressed = car.left->isPressed = r.brakeDown;
        car.brake->dampenPress = car.left->dampenPress = r.brakePress;
        frames(1);
        EXPECT_FLOAT_EQ(car.controller->gasInput, r.expected);
        EXPECT_FLOAT_EQ(car.controller->steeringInput, r.expected) << "right adds, left subtracts";
    }
}

TEST_F(CarControllerTest, PedalRampsWhilePressedAndReleasesAtOnce) {
    buildFloating();
    frames(1);
    auto* trigger = car.gas->object().getComponent<PointerTrigger>();
    ASSERT_NE(trigger, nullptr) << "the pedal attaches its pointer trigger at start";
    trigger->firePointerDown();
    EXPECT_TRUE(car.gas->isPressed);
    frames(16);
    EXPECT_FLOAT_EQ(car.gas->dampenPress, 0.5f);
    frames(32);
    EXPECT_FLOAT_EQ(car.gas->dampenPress, 1.f) << "full after 0.5 s, then held at 1";
    trigger->firePointerUp();
    frames(1);
    EXPECT_FALSE(car.gas->isPressed);
    EXPECT_FLOAT_EQ(car.gas->dampenPress, 1 - 2.f / 64);
    EXPECT_EQ(car.controller->gasInput, 0) << "the controller ignores the ramp of a released pedal";
    frames(64);
    EXPECT_EQ(car.gas->dampenPress, 0);
}

TEST_F(CarControllerTest, FirstThrottleStartsTheEngineInSteps) {
    for (bool pedal : {false, true}) {
        SCOPED_TRACE(pedal ? "pedal" : "keyboard axis");
        build();
        input().clearAxisOverride("Vertical");
        e.service<AudioSystem>().clearEvents();
        CarController& c = *car.controller;
        frames(4);
        EXPECT_EQ(c.isEngineRunning, 0) << "no throttle, no start";
        if (pedal)
            car.gas->onClickDown();
        else
            input().setAxisOverride("Vertical", 1);
        const double pressed = now();

        // (seconds after the press, event) for each first occurrence.
        std::vector<std::pair<double, std::string>> seen;
        auto mark = [&](bool cond, const char* what) {
            for (auto& s : seen)
                if (s.second == what) return;
            if (cond) seen.push_back({now() - pressed, what});
        };
        while (now() - pressed < 1.5) {
            frames(1);
            mark(c.isEngineRunning == 1, "starting");
            mark(car.gearText->text == "1", "gear 1 shown");
            mark(car.audio->isEngineRunning, "loops on");
            mark(car.idle->volume() > 0, "idle audible");
            mark(c.isEngineRunning == 2, "running");
            mark(c.clutch >= 0.1f, "clutch at 0.1");
            mark(c.currentTorque > 0, "torque");
            if (c.clutch < 0.1f) {
                EXPECT_EQ(c.currentTorque, 0) << "no torque through an open clutch";
            }
        }
        const double f = kDt;
        // The start frame is the first after the press; the waits count from it and snap to
        // frames: loops at 0.6 s, fully running 0.4 s later.
        const std::vector<std::pair<double, std::string>> expected = {
            {f, "starting"},
            {2 * f, "gear 1 shown"},
            {40 * f, "loops on"},
            {41 * f, "idle audible"},  // the mix reads the flag from the next frame
            {66 * f, "running"},
            {7 * f, "clutch at 0.1"},  // closing since the start frame: 1
                                       // - (63/64)^7
            {7 * f, "torque"},
        };
        for (const auto& [t, what] : expected) {
            bool found = false;
            for (auto& s : seen)
                if (s.second == what) {
                    found = true;
                    EXPECT_NEAR(s.first, t, 1e-9) << what;
                }
            EXPECT_TRUE(found) << what;
        }

        int startPlays = 0;
        for (const AudioEvent& ev : e.service<AudioSystem>().events())
            if (ev.clip == "test_Start" && ev.kind == AudioEventKind::Play) {
                ++startPlays;
                EXPECT_NEAR(ev.time - pressed, f, 1e-9);
            }
        EXPECT_EQ(startPlays, 1) << "the start sound plays once, on the first throttle";
    }
}

TEST_F(CarControllerTest, EngineStartBelongsToTheControllerAndFreezesAtTimeScaleZero) {
    build();
    input().setAxisOverride("Vertical", 1);
    frames(1);
    ASSERT_EQ(car.controller->isEngineRunning, 1);
    e.setTimeScale(0);
    seconds(3);
    EXPECT_EQ(car.controller->isEngineRunning, 1);
    EXPECT_FALSE(car.audio->isEngineRunning);
    e.setTimeScale(1);
    seconds(1.1);
    EXPECT_EQ(car.controller->isEngineRunning, 2);

    // Removing the controller ends the start routine it runs, even though the routine's code
    // belongs to the engine sound.
    build();
    input().setAxisOverride("Vertical", 1);
    frames(1);
    ASSERT_EQ(car.controller->isEngineRunning, 1);
    EngineAudio* audio = car.audio;
    e.destroy(*car.controller);
    seconds(2);
    EXPECT_FALSE(audio->isEngineRunning);
}

TEST_F(CarControllerTest, TorqueAndRevsThroughAClosedClutch) {
    // A flat power curve and round numbers: 100 hp, ratios 2 and 1, final drive 3, idle 1000.
    struct Row {
        float gas, clutch, rpm;
        int gear;
        float clutchAfter, rpmAfter, torque;
    };
    const Row rows[] = {
        {1, 1, 900, 0, 1, 900, 3501.3333f},
        {0.5f, 0.5f, 900, 0, 0.5078125f, 900, 1778.0208f},
        {1, 1, 1800, 1, 1, 1757.8125f, 896.34133f},  // revs pulled towards idle - 100
        {-1, 1, 900, 0, 1, 900, 3501.3333f},         // reverse: same torque, negative on the wheels
    };
    for (const Row& r : rows) {
        buildFloating();
        CarController& c = *car.controller;
        c.hpToRPMCurve = Curve::constant(1);
        c.motorPower = 100;
        c.gearRatios = {2, 1};
        c.differentialRatio = 3;
        c.redLine = 6000;
        c.idleRPM = 1000;
        c.increaseGearRPM = 1e6f;
        c.decreaseGearRPM = 0;
        c.isEngineRunning = 2;
        c.gearState = GearState::Running;
        c.clutch = r.clutch;
        c.RPM = r.rpm;
        c.currentGear = r.gear;
        input().setAxisOverride("Vertical", r.gas);
        frames(1);  // the first frame has no physics step: the wheels are still at rest
        SCOPED_TRACE(testing::Message() << "gas " << r.gas << " rpm " << r.rpm);
        EXPECT_FLOAT_EQ(c.clutch, r.clutchAfter);
        EXPECT_EQ(c.wheelRPM, 0);
        EXPECT_FLOAT_EQ(c.RPM, r.rpmAfter);
        EXPECT_NEAR(c.currentTorque, r.torque, 1e-2);
        EXPECT_NEAR(car.wheels[2]->motorTorque, r.torque * r.gas, 1e-2);
        EXPECT_NEAR(car.wheels[3]->motorTorque, r.torque * r.gas, 1e-2);
        EXPECT_EQ(car.wheels[0]->motorTorque, 0) << "rear-wheel drive";
        EXPECT_EQ(car.wheels[1]->motorTorque, 0);
    }
}

TEST_F(CarControllerTest, WheelRevsDriveTheEngineWhenEngaged) {
    // Spin the rear wheels in the air, then check the engaged engine follows them.
    buildFloating();
    CarController& c = *car.controller;
    c.isEngineRunning = 2;
    c.increaseGearRPM = 1e9f;
    input().setAxisOverride("Vertical", 1);
    seconds(1);
    ASSERT_GT(car.wheels[2]->rpm(), 0);
    const float before = c.RPM;
    c.clutch = 1;
    c.gearState = GearState::Running;
    frames(1);
    // The controller read the wheels after this frame's physics, as they are now.
    const float expectedWheel = std::fabs((car.wheels[2]->rpm() + car.wheels[3]->rpm()) * 0.5f) *
                                c.gearRatios[c.currentGear] * c.differentialRatio;
    EXPECT_FLOAT_EQ(c.wheelRPM, expectedWheel);
    const float target = std::max(c.idleRPM - 100, expectedWheel);
    EXPECT_FLOAT_EQ(c.RPM, before + (target - before) * (3.f / 64));
}

TEST_F(CarControllerTest, DeclutchedEngineFreeRevsTowardsTheThrottle) {
    struct Row {
        float gas, rpm;
        int jitter;
        float rpmAfter;
    };
    const Row rows[] = {
        {1, 1000, 49, 1078.890625f},   // towards 6000 x 1 + 49
        {-1, 2000, -50, 1983.59375f},  // reverse input idles: towards 1000 - 50
    };
    for (const Row& r : rows) {
        buildFloating();
        auto scripted = std::make_shared<ScriptedRandom>();
        scripted->pushInt(r.jitter);
        testsupport::session().setRandom(scripted);
        CarController& c = *car.controller;
        c.redLine = 6000;
        c.idleRPM = 1000;
        c.increaseGearRPM = 1e6f;
        c.decreaseGearRPM = 0;
        c.isEngineRunning = 2;
        c.gearState = GearState::Running;
        c.clutch = 1;
        c.RPM = r.rpm;
        input().setAxisOverride("Vertical", r.gas);
        input().press(Key::LeftShift);
        frames(1);
        EXPECT_EQ(c.clutch, 0) << "left Shift holds the clutch open";
        EXPECT_FLOAT_EQ(c.RPM, r.rpmAfter);
        EXPECT_EQ(c.currentTorque, 0);
        EXPECT_EQ(car.wheels[2]->motorTorque, 0);
        EXPECT_EQ(scripted->pendingInts(), 0u) << "one jitter draw per frame";
        input().release(Key::LeftShift);
    }
}

TEST_F(CarControllerTest, ClutchClosesExponentiallyAndOpensOnShiftHandbrakeAndChange) {
    buildFloating();
    CarController& c = *car.controller;
    freezeRevs(3000, 1);
    c.clutch = 0;
    frames(7);
    EXPECT_NEAR(c.clutch, 1 - std::pow(63.0 / 64, 7), 1e-6) << "about 0.1 after seven frames";
    input().press(Key::LeftShift);
    frames(1);
    EXPECT_EQ(c.clutch, 0);
    input().release(Key::LeftShift);
    frames(1);
    EXPECT_FLOAT_EQ(c.clutch, 1.f / 64);
    input().press(Key::Space);
    frames(1);
    EXPECT_EQ(c.clutch, 0) << "the handbrake declutches";
    EXPECT_TRUE(c.handrbake);
    input().release(Key::Space);
    frames(1);
    EXPECT_FLOAT_EQ(c.clutch, 1.f / 64);
    c.gearState = GearState::Changing;
    frames(1);
    EXPECT_EQ(c.clutch, 0);
}

TEST_F(CarControllerTest, HeldHandbrakeNeverDrivesAtAnyFrameTime) {
    // Engine running, first gear, full throttle, the handbrake held from the first frame:
    // no frame gives the rear wheels drive torque, however long the frames are (at 0.1 s and
    // more, closing the clutch before the handbrake opened it would drive every frame).
    for (const double dt : {1.0 / 64, 0.1, 0.25}) {
        SCOPED_TRACE(dt);
        buildFloating();
        CarController& c = *car.controller;
        c.isEngineRunning = 2;
        c.RPM = 2000;
        c.gearState = GearState::Running;
        c.clutch = 0.5f;  // driving a moment ago
        input().setAxisOverride("Vertical", 1);
        input().press(Key::Space);
        for (int i = 0; i < 12; ++i) {
            e.frame(dt);
            SCOPED_TRACE(i);
            EXPECT_EQ(c.currentTorque, 0);
            EXPECT_EQ(car.wheels[2]->motorTorque, 0);
            EXPECT_EQ(car.wheels[3]->motorTorque, 0);
        }
        input().release(Key::Space);
        for (int i = 0; i < 12 && c.currentTorque == 0; ++i) e.frame(dt);
        EXPECT_GT(car.wheels[2]->motorTorque, 0) << "released, the clutch closes and drives";
        input().clearAxisOverride("Vertical");
    }
}

TEST_F(CarControllerTest, UpshiftsAreCheckedAfterAPauseAndRefusedAtTheLastRatio) {
    buildFloating();
    CarController& c = *car.controller;
    c.gearRatios = {3, 2, 1};
    freezeRevs(6000, 0);  // above the 5000 upshift point

    struct Step {
        int frame;
        GearState state;
        int gear;
    };
    std::vector<Step> seen;
    size_t maxRoutines = 0;
    for (int f = 1; f <= 210; ++f) {
        frames(1);
        maxRoutines = std::max(maxRoutines, e.pendingRoutineCount());
        if (seen.empty() || seen.back().state != c.gearState || seen.back().gear != c.currentGear)
            seen.push_back({f, c.gearState, c.currentGear});
    }
    // Frames of 1/64 s: 0.7 s of checking, 0.5 s of changing, then the next decision.
    const std::vector<Step> expected = {
        {1, GearState::CheckingChange, 0},
        {46, GearState::Changing, 0},
        {78, GearState::Running, 1},
        {79, GearState::CheckingChange, 1},
        {124, GearState::Changing, 1},
        {156, GearState::Running, 2},
        {157, GearState::CheckingChange, 2},
        {202, GearState::Running, 2},  // refused: already at the last ratio
        {203, GearState::CheckingChange, 2},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, expected[i].frame) << i;
        EXPECT_EQ(seen[i].state, expected[i].state) << i;
        EXPECT_EQ(seen[i].gear, expected[i].gear) << i;
    }
    EXPECT_EQ(maxRoutines, 1u) << "no second change while one is pending";
}

TEST_F(CarControllerTest, ShiftConfirmationIsNotTheMirrorOfTheDecision) {
    // Upshift point 5000, downshift point 2000: a shift stands when the revs sit exactly on
    // its threshold at the check.
    struct Row {
        int gear;
        float decideAt, checkAt;
        int gearAfter;
    };
    const Row rows[] = {
        {0, 6000, 5000, 1},  // up, confirmed on the threshold
        {0, 6000, 4999, 0},  // up, refused
        {1, 1500, 2000, 0},  // down, confirmed on the threshold
        {1, 1500, 2001, 1},  // down, refused
        {0, 1500, 1500, 0},  // down from the first ratio: refused at once
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gear << " " << r.decideAt << " -> " << r.checkAt);
        buildFloating();
        CarController& c = *car.controller;
        freezeRevs(r.decideAt, r.gear);
        frames(1);
        if (r.gear + (r.decideAt > 5000 ? 1 : -1) < 0) {
            EXPECT_EQ(c.gearState, GearState::Running);
            EXPECT_EQ(e.pendingRoutineCount(), 0u);
        } else {
            EXPECT_EQ(c.gearState, GearState::CheckingChange);
        }
        c.RPM = r.checkAt;
        seconds(1.5);
        EXPECT_EQ(c.currentGear, r.gearAfter);
        EXPECT_EQ(c.gearState, GearState::Running);
    }
}

TEST_F(CarControllerTest, NeutralFallbackDuringAChangeSticks) {
    buildFloating();
    CarController& c = *car.controller;
    freezeRevs(6000, 0);
    seconds(0.75);
    ASSERT_EQ(c.gearState, GearState::Changing);
    c.RPM = 1100;  // below idle + 200 with no throttle in the first gear
    frames(1);
    EXPECT_EQ(c.gearState, GearState::Neutral);
    seconds(0.5);
    EXPECT_EQ(c.currentGear, 1) << "the change is applied";
    EXPECT_EQ(c.gearState, GearState::Neutral) << "but the box stays in neutral";
    frames(1);
    EXPECT_EQ(car.gearText->text, "N");
}

TEST_F(CarControllerTest, SecondChangeStartsOnceRunningAgainAndBothApply) {
    buildFloating();
    CarController& c = *car.controller;
    c.gearRatios = {3, 2, 1, 0.8f};
    freezeRevs(6000, 0);
    frames(1);
    ASSERT_EQ(c.gearState, GearState::CheckingChange);
    frames(10);
    EXPECT_EQ(e.pendingRoutineCount(), 1u);
    c.gearState = GearState::Running;  // as after a trip through neutral and back
    frames(1);
    EXPECT_EQ(e.pendingRoutineCount(), 2u);
    seconds(1.3);
    EXPECT_EQ(c.currentGear, 2) << "each pending change confirmed and applied";
}

TEST_F(CarControllerTest, GearWaitsFreezeAtTimeScaleZero) {
    buildFloating();
    CarController& c = *car.controller;
    freezeRevs(6000, 0);
    frames(1);
    e.setTimeScale(0);
    seconds(3);
    EXPECT_EQ(c.gearState, GearState::CheckingChange);
    EXPECT_EQ(c.currentGear, 0);
    e.setTimeScale(1);
    seconds(1.25);
    EXPECT_EQ(c.currentGear, 1);
}

TEST_F(CarControllerTest, AtRestWithoutThrottleTheBoxFallsToNeutral) {
    build();
    CarController& c = *car.controller;
    input().setAxisOverride("Vertical", 1);
    seconds(0.5);
    input().setAxisOverride("Vertical", 0);
    // Let it coast and idle down; on the ground the car soon stops.
    seconds(6);
    EXPECT_EQ(c.currentGear, 0);
    EXPECT_LT(c.RPM, c.idleRPM + 200);
    EXPECT_EQ(c.gearState, GearState::Neutral);
    EXPECT_EQ(car.gearText->text, "N");
}

TEST_F(CarControllerTest, MissingSceneReferencesEndTheStepWithAnError) {
    struct Row {
        const char* what;
        void (*breakIt)(Car&);
    };
    const Row rows[] = {
        {"gasPedal", [](Car& c) { c.controller->gasPedal.reset(); }},
        {"rpmText", [](Car& c) { c.controller->rpmText.reset(); }},
        {"colliders.RRWheel", [](Car& c) { c.controller->colliders.RRWheel.reset(); }},
        {"gearRatios", [](Car& c) { c.controller->gearRatios.clear(); }},
        {"EngineAudio", [](Car& c) { c.root->engine().destroy(*c.audio); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        build();
        frames(1);
        r.breakIt(car);
        frames(1);
        input().setAxisOverride("Vertical", 1);
        car.controller->isEngineRunning = std::string(r.what) == "EngineAudio" ? 0 : 2;
        car.controller->clutch = 1;
        car.controller->gearState = GearState::Running;
        log::Capture capture;
        frames(3);
        bool named = false;
        for (const log::Line& l : capture.lines())
            if (l.level == log::Level::Error && l.text.find(r.what) != std::string::npos)
                named = true;
        EXPECT_TRUE(named) << "an error line names the missing " << r.what;
        input().clearAxisOverride("Vertical");
    }
}

}  // namespace
