/*
 * Counts down each frame and skips the destroy call while removal is already pending.
 */
#include "arcade/LaneRemoveAfterTime.h"

#include "platform/core/engine.h"

namespace LaneRun {

void LaneRemoveAfterTime::onFrame() {
    removeAfter -= deltaTime();
    if (removeAfter <= 0 && !object().removalPending()) engine().destroy(object());
}

}  // namespace LaneRun
