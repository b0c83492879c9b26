// WebDevices: the page's orientation sensor and vibration motor, for DeviceMotion and
// Vibration (platform/input). A System: made once for the page's engine, it reads the
// latest orientation event at the start of every frame.
//
// - Orientation: the page's deviceorientation events (beta, gamma) with the screen's angle
//   (screen.orientation.angle). The sensor counts as available once an event carries values,
//   or at once where the browser asks the player's leave first (it has
//   DeviceOrientationEvent.requestPermission); there the first tap on the page asks.
// - Vibration: navigator.vibrate, on a device with a touch screen (a desktop browser has
//   the call but no motor).
#pragma once

#include "platform/core/engine.h"

namespace engine {

class WebDevices : public System {
  public:
    explicit WebDevices(Engine& engine);
    ~WebDevices() override;
    void frameStart(Engine& engine, float realDelta) override;

  private:
    Engine& engine_;
};

}  // namespace engine
