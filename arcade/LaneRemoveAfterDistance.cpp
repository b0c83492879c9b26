#include "arcade/LaneRemoveAfterDistance.h"

#include "platform/core/engine.h"
#include "platform/core/scene_error.h"

namespace LaneRun {

void LaneRemoveAfterDistance::onStart() {
    thisTransform = object().ref();
    if (engine::SceneObject* cam = engine().findWithTag("MainCamera")) cameraObject = cam->ref();
}

void LaneRemoveAfterDistance::onFrame() {
    const float camX = engine::need(cameraObject, "cameraObject").position().x;
    if (object().position().x < camX - distance && !object().removalPending())
        engine().destroy(object());
}

}  // namespace LaneRun
