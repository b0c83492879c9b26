/*
 * Each frame measures the vehicle's slide, moves the drift state on and then writes the labels, so
 * they show that frame's values. The state lives in isDrifting and stopDriftingRoutine together: a
 * set handle while drifting means the grace period is running. Starting and stopping are routines
 * that change these fields between frames.
 */
#include "vehicle/DriftManager.h"

#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/text_label.h"

namespace math = engine::math;
using engine::need;
using engine::Vec3;

void DriftManager::onStart() {
    need(driftingObject, "driftingObject").setActive(false);
}

void DriftManager::onFrame() {
    ManageDrift();
    ManageUI();
}

void DriftManager::ManageDrift() {
    const float dt = deltaTime();
    engine::RigidBody& body = need(playerRB, "playerRB");
    const Vec3 v = body.velocity();
    const Vec3 f = body.object().forward();
    speed = math::magnitude(v);

    // Adding the heading keeps the angle at 0 when standing still. It also softens slow slides:
    // moving straight sideways at 10 reads about 84 degrees, not 90.
    float angle = math::angle(f, math::normalize(v + f));
    if (angle > 120) angle = 0;  // sliding backwards is not a drift
    driftAngle = angle;

    if (driftAngle >= minimumAngle && speed > minimumSpeed) {
        // A drift regained during the grace period also comes here, to cancel the pending stop.
        if (!isDrifting || stopDriftingRoutine) StartDrift();
    } else {
        // The handle test lets the grace routine start once, not on every frame below the limits.
        if (isDrifting && !stopDriftingRoutine) StopDrift();
    }

    if (isDrifting) {
        // Scored before the multiplier grows: 0.02 s at 30 degrees and factor 1 adds 0.6, then the
        // factor becomes 1.02.
        currentScore += dt * driftAngle * driftFactor;
        driftFactor += dt;
        need(driftingObject, "driftingObject").setActive(true);
    }
}

void DriftManager::ManageUI() {
    need(totalScoreText, "totalScoreText").text =
        "Total: " + engine::formatNumber(totalScore, "###,###,000");
    need(factorText, "factorText").text = engine::formatNumber(driftFactor, "###,###,##0.0") + "X";
    need(currentScoreText, "currentScoreText").text =
        engine::formatNumber(currentScore, "###,###,000");
    need(driftAngleText, "driftAngleText").text =
        engine::formatNumber(driftAngle, "###,##0") + "\u00B0";
}

void DriftManager::StartDrift() {
    startAsync(StartDriftAsync());
}

engine::Routine DriftManager::StartDriftAsync() {
    if (!isDrifting) {
        const int ms = math::roundToInt(driftingDelay * 1000);
        // Another pending start may finish during this wait, so isDrifting is tested again before
        // the score is cleared.
        co_await engine::WaitRealSeconds{ms / 1000.0};
        driftFactor = 1;
        // A new drift scores from 0, even when it starts in the half second after the last
        // one was banked (before the grace routine clears the score): it is never banked twice.
        if (!isDrifting) currentScore = 0;
    }
    if (stopDriftingRoutine) {
        stopRoutine(stopDriftingRoutine);
        // Emptied so that ManageDrift can start a new grace routine later.
        stopDriftingRoutine = {};
    }
    need(currentScoreText, "currentScoreText").color = engine::Color::black();
    isDrifting = true;
}

void DriftManager::StopDrift() {
    stopDriftingRoutine = startRoutine(StoppingDrift());
}

engine::Routine DriftManager::StoppingDrift() {
    co_await engine::WaitSeconds{0.1};
    need(currentScoreText, "currentScoreText").color = nearStopColor;
    // With a driftingDelay of 0.2 the score is banked 0.9 s after the condition is lost.
    co_await engine::WaitSeconds{driftingDelay * 4};
    isDrifting = false;
    totalScore += currentScore;
    need(currentScoreText, "currentScoreText").color = driftEndedColor;
    co_await engine::WaitSeconds{0.5};
    currentScore = 0;
    need(driftingObject, "driftingObject").setActive(false);
}
