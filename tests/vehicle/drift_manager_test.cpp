// Drift scoring: detection thresholds, the real-time start delay, the grace period, labels.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/mathf.h"
#include "tests/vehicle/car_fixture.h"
#include "vehicle/DriftManager.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// These two differ from each other, from the white set in build() and from the black of a running
// drift, so the label's colour alone tells which phase the drift is in.
const Color kNearStop{1, 0.5f, 0, 1};
const Color kEnded{0.5f, 0.5f, 0.5f, 1};

// A velocity whose travel direction (velocity + heading) lies `degrees` right of the heading.
Vec3 slideAt(float degrees, float k = 11) {
    // The heading is subtracted because the drift angle is measured on velocity + heading, with
    // the car facing +z. For 30 degrees and k = 11 the velocity is (5.5, 0, 8.53); adding (0, 0,
    // 1) restores a vector exactly 30 degrees off the nose.
    const float r = degrees * math::kDeg2Rad;
    return Vec3(std::sin(r), 0, std::cos(r)) * k - Vec3(0, 0, 1);
}

// A bare rigid body stands in for the car, and the tests steer DriftManager through its velocity
// alone. Holding the condition starts a real-time wait, after which the drift scores per frame;
// losing it starts a grace routine in game time that tints the label, banks the score and finally
// clears it. Frames last 1/64 s, and the expected frame numbers depend on that.
class DriftManagerTest : public VehicleTest {
  protected:
    void build() {
        e.buildScene("Drift", [&](Engine& en) {
            SceneObject& carObject = en.createObject("Car");
            body = &carObject.addComponent<RigidBody>();
            // Falling would add vertical speed and change both the speed and the angle being
            // tested.
            body->useGravity = false;
            SceneObject& ui = en.createObject("Hud");
            total = &labelled<TextLabel>(en, &ui, "Total");
            current = &labelled<TextLabel>(en, &ui, "Current");
            factor = &labelled<TextLabel>(en, &ui, "Factor");
            angle = &labelled<TextLabel>(en, &ui, "Angle");
            panel = &en.createObject("DriftPanel", &ui);
            drift = &en.createObject("Drift").addComponent<DriftManager>();
            drift->playerRB = body->ref<RigidBody>();
            drift->totalScoreText = total->ref<TextLabel>();
            drift->currentScoreText = current->ref<TextLabel>();
            drift->factorText = factor->ref<TextLabel>();
            drift->driftAngleText = angle->ref<TextLabel>();
            drift->driftingObject = panel->ref();
            drift->nearStopColor = kNearStop;
            drift->driftEndedColor = kEnded;
        });
        current->color = Color::white();
    }
    void slide(Vec3 v) { body->setVelocity(v); }

    RigidBody* body = nullptr;
    DriftManager* drift = nullptr;
    TextLabel *total = nullptr, *current = nullptr, *factor = nullptr, *angle = nullptr;
    SceneObject* panel = nullptr;
};

TEST_F(DriftManagerTest, AtRestTheLabelsShowTheStartingValues) {
    build();
    frames(1);
    EXPECT_EQ(total->text, "Total: 000");
    EXPECT_EQ(factor->text, "1.0X");
    EXPECT_EQ(current->text, "000");
    EXPECT_EQ(angle->text, "0\u00B0");
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(DriftManagerTest, ADriftScoresAfterItsDelayAndIsBankedAfterTheGracePeriod) {
    build();
    frames(4);
    slide(slideAt(30));
    // Frames counted from the first one with the condition.
    struct Row {
        int frame;
        bool drifting;
        float score, factor;
        bool panelShown;
    };
    const float step = 30.f / 64;  // 30 degrees for 1/64 s at multiplier 1
    // The 200 ms wait is 12.8 frames, so it takes 13: begun in frame 1, it ends in frame 14 and
    // scoring starts in frame 15. Frame 14 still begins a last wait, which ends in frame 27 and
    // resets the multiplier once more. Within a frame the score is added before the multiplier
    // grows, so frame 28 still scores at 1 and frame 29 is the first at 1 + 1/64.
    const Row rows[] = {
        {1, false, 0, 1, false},
        {13, false, 0, 1, false},
        {14, true, 0, 1, false},  // the 200 ms real-time wait ends after this frame's scoring
        {15, true, step, 1, true},
        // Every frame of the pending period started its own wait; each completion resets the
        // multiplier, so it only starts to grow once the last one is done.
        {27, true, 13 * step, 1, true},
        {28, true, 14 * step, 1 + 1.f / 64, true},
        {29, true, 14 * step + step * (1 + 1.f / 64), 1 + 2.f / 64, true},
    };
    int f = 0;
    for (const Row& r : rows) {
        while (f < r.frame) {
            frames(1);
            ++f;
        }
        SCOPED_TRACE(r.frame);
        EXPECT_EQ(drift->isDrifting, r.drifting);
        EXPECT_NEAR(drift->currentScore, r.score, 1e-3);
        EXPECT_NEAR(drift->driftFactor, r.factor, 1e-5);
        EXPECT_EQ(panel->activeSelf(), r.panelShown);
        // The angle is already right in the rows before the drift begins, so it is measured
        // whether or not a drift is running.
        EXPECT_NEAR(drift->driftAngle, 30, 1e-3);
    }
    EXPECT_EQ(current->color, Color::black());
    EXPECT_EQ(angle->text, "30\u00B0");

    // The condition ends: 0.1 s later the tint, 0.8 s after that the bank, 0.5 s later clear.
    frames(10);
    const float scoreBefore = drift->currentScore;
    slide({0, 0, 0});
    struct Phase {
        int frame;  // frames since the condition ended
        bool drifting;
        Color color;
        bool banked;
        bool cleared;
    };
    // Each wait rounds up to whole frames: 0.1 s is 6.4, so 7; 0.8 s is 51.2, so 52; 0.5 s is
    // exactly 32. Counted from frame 1, the steps fall in frames 8, 60 and 92, and each is checked
    // on the frame before and on the frame itself.
    const Phase phases[] = {
        {7, true, Color::black(), false, false}, {8, true, kNearStop, false, false},
        {59, true, kNearStop, false, false},     {60, false, kEnded, true, false},
        {91, false, kEnded, true, false},        {92, false, kEnded, true, true},
    };
    f = 0;
    for (const Phase& p : phases) {
        while (f < p.frame) {
            frames(1);
            ++f;
        }
        SCOPED_TRACE(p.frame);
        EXPECT_EQ(drift->isDrifting, p.drifting);
        EXPECT_EQ(current->color, p.color);
        EXPECT_EQ(drift->totalScore > 0, p.banked);
        EXPECT_EQ(panel->activeSelf(), !p.cleared);
        if (p.cleared) {
            EXPECT_EQ(drift->currentScore, 0);
        }
    }
    EXPECT_FLOAT_EQ(drift->totalScore, scoreBefore) << "the angle was 0 during the grace period";
    // Frames 28 to 39 gave 12 steps of 1/64 before the slide ended, so more than 50 needs growth
    // during the grace period too.
    EXPECT_GT(drift->driftFactor, 1 + 50.f / 64) << "the multiplier grew until the bank";
    EXPECT_TRUE(drift->stopDriftingRoutine) << "the record stays until the next drift";
}

// The two limits differ at equality: the speed must be above its minimum, while an angle equal to
// its minimum already counts. nextafter moves a limit by one representable float, so the rows sit
// right at the boundary.
TEST_F(DriftManagerTest, ThresholdsOnSpeedAndAngle) {
    struct Row {
        const char* what;
        Vec3 velocity;
        int speedAtLimit;  // -1: set the minimum just under the speed, 0: exactly, 1: just over
        int angleAtLimit;
        bool drifts;
    };
    const Row rows[] = {
        {"speed exactly at the minimum", slideAt(30), 0, -1, false},
        {"speed just over the minimum", slideAt(30), -1, -1, true},
        {"angle exactly at the minimum", slideAt(20), -1, 0, true},
        {"angle just under the minimum", slideAt(20), -1, 1, false},
        {"sliding backwards counts as 0", Vec3(1, 0, -12), -1, -1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        build();
        const float speed = math::magnitude(r.velocity);
        float a = math::angle(Vec3(0, 0, 1), math::normalize(r.velocity + Vec3(0, 0, 1)));
        // For (1, 0, -12) the sum with the heading is (1, 0, -11), about 175 degrees off the nose.
        // Above 120 it becomes 0, which is below the minimum of 10.
        if (a > 120) a = 0;
        drift->minimumSpeed = r.speedAtLimit == 0 ? speed : std::nextafter(speed, 0.f);
        drift->minimumAngle = r.angleAtLimit == 0  ? a
                              : r.angleAtLimit > 0 ? std::nextafter(a, 1e9f)
                                                   : 10.f;
        slide(r.velocity);
        // Long enough for the start delay, which ends in frame 14, so a false result means the
        // condition failed and not that the wait was still running.
        frames(30);
        EXPECT_EQ(drift->isDrifting, r.drifts);
    }
}

TEST_F(DriftManagerTest, MeetingTheConditionAgainDuringTheGracePeriodCarriesOn) {
    build();
    slide(slideAt(30));
    frames(40);
    ASSERT_TRUE(drift->isDrifting);
    slide(slideAt(2));  // too small an angle: the drift is ending
    // Twenty frames lie between the tint in frame 8 and the bank in frame 60, so the drift is
    // ending but has not been counted.
    frames(20);
    ASSERT_EQ(current->color, kNearStop);
    const float score = drift->currentScore, multiplier = drift->driftFactor;
    slide(slideAt(30));
    frames(1);
    EXPECT_TRUE(drift->isDrifting);
    EXPECT_EQ(current->color, Color::black());
    EXPECT_FALSE(drift->stopDriftingRoutine);
    EXPECT_GT(drift->currentScore, score) << "the same drift goes on";
    // Exactly one step of growth shows that no new start delay ran, since its completion would
    // have reset the multiplier to 1.
    EXPECT_NEAR(drift->driftFactor, multiplier + 1.f / 64, 1e-5) << "multiplier kept";
    // Three seconds outlast the whole grace period of about 1.4 s, so a grace routine left running
    // would have banked by now.
    seconds(3);
    EXPECT_EQ(drift->totalScore, 0) << "nothing banked while the drift carried on";
}

TEST_F(DriftManagerTest, ADriftStartingJustAfterTheBankScoresFromZero) {
    // The first drift is banked; the next one starts within the half second before the grace
    // routine clears the score. It must score from 0, and the total must hold each drift once.
    build();
    slide(slideAt(30));
    frames(40);
    slide({0, 0, 0});
    while (drift->isDrifting) frames(1);
    const float first = drift->totalScore;
    ASSERT_GT(first, 0);
    ASSERT_EQ(drift->currentScore, first) << "banked, not yet cleared";
    // The clear is due 32 frames after the bank. Four frames here plus 14 for the start delay make
    // 18, so the second drift begins while the old score is still waiting to be cleared.
    frames(4);
    slide(slideAt(30));
    while (!drift->isDrifting) frames(1);
    EXPECT_LT(drift->currentScore, 30.f / 64 + 1e-3f) << "a new drift starts from 0";
    // These frames run past the moment when the first drift's clear was due, so a clear still
    // pending would wipe the new score and make the final total too small.
    frames(30);
    const float second = drift->currentScore;
    slide({0, 0, 0});
    seconds(2);
    EXPECT_FALSE(drift->isDrifting);
    EXPECT_NEAR(drift->totalScore, first + second, 1e-2f) << "each drift counted once";
    EXPECT_EQ(drift->currentScore, 0);
}

TEST_F(DriftManagerTest, TimeScaleZeroFreezesScoringButNotTheStartDelay) {
    build();
    // Set before the slide, so the whole start delay runs with game time stopped. Score and
    // multiplier grow by game time and must stay at 0 and 1.
    e.setTimeScale(0);
    slide(slideAt(30));
    seconds(0.5);
    EXPECT_TRUE(drift->isDrifting) << "the real-time wait completes";
    EXPECT_EQ(drift->currentScore, 0);
    EXPECT_EQ(drift->driftFactor, 1);
    slide({0, 0, 0});
    seconds(5);
    EXPECT_TRUE(drift->isDrifting) << "the grace routine waits in game time";
    EXPECT_EQ(drift->totalScore, 0);
    e.setTimeScale(1);
    // 96 frames of game time, enough for the bank in frame 60 of the grace period, which had made
    // no progress while time stood still.
    seconds(1.5);
    EXPECT_FALSE(drift->isDrifting);
    EXPECT_EQ(current->color, kEnded);
}

TEST_F(DriftManagerTest, PendingStartDelaysEndWithTheirComponentOrScene) {
    build();
    slide(slideAt(30));
    // Five frames are well inside the start delay, so several waits are pending. The assertion
    // that follows keeps the test from passing with nothing to cancel.
    frames(5);
    ASSERT_GT(e.pendingRoutineCount(), 0u);
    e.destroy(*drift);
    seconds(0.5);  // a wait that outlived the component would touch freed memory here
    EXPECT_EQ(e.pendingRoutineCount(), 0u);

    build();
    slide(slideAt(30));
    frames(5);
    ASSERT_GT(e.pendingRoutineCount(), 0u);
    // Replacing the scene is the second way a component can go away; its waits must end here
    // without an explicit destroy.
    e.buildScene("Other", [](Engine& en) { en.createObject("Empty"); });
    seconds(0.5);
    EXPECT_EQ(e.pendingRoutineCount(), 0u);
}

}  // namespace
