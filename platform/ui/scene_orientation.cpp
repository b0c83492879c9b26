/*
 * Passes the orientation to the Device service once, when onCreate runs.
 */
#include "platform/ui/scene_orientation.h"

#include "platform/core/engine.h"

namespace engine {

void SceneOrientation::onCreate() {
    engine().service<Device>().setOrientation(orientation);
}

}  // namespace engine
