/*
 * Captures the world rotation once at start and writes it back in each late frame step.
 */
#include "arcade/LaneLockRotation.h"

#include "platform/core/scene_object.h"

namespace LaneRun {

void LaneLockRotation::onStart() {
    thisTransform = object().ref();
    initialRotation = object().rotation();
}

void LaneLockRotation::onLateFrame() {
    object().setRotation(initialRotation);
}

}  // namespace LaneRun
