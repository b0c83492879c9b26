// SceneOrientation: the screen orientation a scene is played in.
//
// When its object is created (the scene loads) it turns the screen to `orientation`, so a
// portrait scene is laid out, drawn and pictured in portrait however it was reached: from the
// screen before it that turned the device first, or loaded straight by a test, a script or
// `--scene`. A scene without one keeps the orientation it finds.
#pragma once

#include "platform/core/component.h"
#include "platform/core/device.h"

namespace engine {

class SceneOrientation : public Component {
  public:
    ScreenOrientation orientation = ScreenOrientation::Portrait;

    void onCreate() override;
};

}  // namespace engine
