// DriftManager: scores the drifts of one vehicle's rigid body.
//
// A drift is going fast enough (speed > minimumSpeed) at a large enough angle between
// heading and travel (angle >= minimumAngle; sliding backwards, over 120 degrees, counts as
// 0). It is scored after a start delay in real milliseconds; while it lasts the current
// score grows by angle x multiplier per second and the multiplier grows by one per second.
// When the condition is lost a grace routine (scaled time) first tints the score, then
// banks it into the total, then clears it and hides the drift panel; meeting the condition
// again during the grace period carries on with the same score and multiplier.
//
// The start delay is an asynchronous wait owned by this component: it resumes on the main
// thread, is not guarded against overlap (each frame of a pending drift starts another), and
// is cancelled when the component is removed or its scene unloads.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/types.h"

namespace engine {
class RigidBody;
class SceneObject;
class TextLabel;
}  // namespace engine

class DriftManager : public engine::Component {
  public:
    engine::Ref<engine::RigidBody> playerRB;
    engine::Ref<engine::TextLabel> totalScoreText;
    engine::Ref<engine::TextLabel> currentScoreText;
    engine::Ref<engine::TextLabel> factorText;
    engine::Ref<engine::TextLabel> driftAngleText;
    float speed = 0;
    float driftAngle = 0;
    float driftFactor = 1;
    float currentScore = 0;
    float totalScore = 0;
    bool isDrifting = false;
    float minimumSpeed = 5;
    float minimumAngle = 10;
    float driftingDelay = 0.2f;
    engine::Ref<engine::SceneObject> driftingObject;
    // Declared for scenes; a drift's start paints the score black and nothing reads this.
    engine::Color normalDriftColor;
    engine::Color nearStopColor;
    engine::Color driftEndedColor;
    // The grace routine last started; kept (even once finished) until the next drift start.
    engine::RoutineHandle stopDriftingRoutine;

    void onStart() override;
    void onFrame() override;

  private:
    void ManageDrift();
    void ManageUI();
    void StartDrift();
    engine::Routine StartDriftAsync();
    void StopDrift();
    engine::Routine StoppingDrift();
};
