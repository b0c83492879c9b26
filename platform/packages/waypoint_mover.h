// WaypointMover: walks its object along a list of points, for characters on set paths.
//
// Every frame it moves towards the current point at movementSpeed (m/s of scaled time),
// turning to face where it goes; on reaching a point it heads for the next, and after the
// last one it starts again from the first when `loop` is set, else it stays. A movement speed
// of 0 (or less) stops it where it is. Points that no longer exist are skipped.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class WaypointMover : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SceneObject>> points;
    float movementSpeed = 2;
    float turnSpeed = 360;  // degrees per second
    bool loop = true;

    void onFrame() override;
    size_t currentIndex() const { return current_; }
    bool finished() const { return finished_; }

  private:
    size_t current_ = 0;
    bool finished_ = false;
};
