// DriveLapper: drives the test-drive scene's car round a lap as a player would, through the
// same inputs a player has: the named axes "Vertical" and "Horizontal" (as virtual axes, the
// way the on-screen controls feed them) and the handbrake key.
//
// The lap is the scene's route "Routes/Lap" (its children, in order, a closed loop). Steering
// aims at the lap point 9 m on; the wanted speed is high on the straights and low before a
// bend, so the box shifts up on the straights and down under braking. Entering a bend fast
// enough it pulls the handbrake for half a second with the steering full in: the rear steps
// out and the slide is scored. Called once between two frames; done() once a whole lap is
// behind the car, a drift is banked and the box has shifted both ways (or the lap limit is
// reached: `laps` laps).
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine
class CarController;
class DriftManager;

class DriveLapper {
  public:
    int laps = 3;  // at most, before it gives up on what is still missing

    // False when the scene has no lap or no car to drive.
    bool begin(engine::Engine& e);
    void beforeFrame(engine::Engine& e);
    void release(engine::Engine& e);  // lets go of every input it holds

    bool done() const;
    int lapsDriven() const { return laps_; }
    int topGear() const { return topGear_; }
    bool shiftedDown() const { return shiftedDown_; }
    float banked() const;  // the drift total so far
    int gear() const;      // 0 = neutral, else 1-based

  private:
    std::vector<engine::Vec2> points_;
    engine::Ref<engine::SceneObject> car_;
    engine::Ref<CarController> controller_;
    engine::Ref<DriftManager> drift_;
    int segment_ = 0;
    int laps_ = 0;
    int topGear_ = 0;
    bool shiftedDown_ = false;
    int lastGear_ = 0;
    double handbrakeUntil_ = -1;
    int driftedAt_ = -10;  // the segment of the last handbrake pull
    bool holdingHandbrake_ = false;
};
