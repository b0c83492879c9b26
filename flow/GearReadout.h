// GearReadout: the test drive's gear box on the dashboard. The car's own gear label goes on
// showing what the gearbox writes ("N", "1", "2", ...); while the car is in reverse (backing
// input below walking pace forwards, or rolling backwards with no throttle) the readout holds
// that label's drawing back and shows `reverse` ("R") in its place. It writes no text and
// reads the car's input and motion only, so the gearbox and the labels' values are untouched.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine
class CarController;

class GearReadout : public engine::Component {
  public:
    engine::Ref<CarController> car;
    engine::Ref<engine::TextLabel> gear;       // the car's gear label
    engine::Ref<engine::SceneObject> reverse;  // shown instead of it in reverse

    bool reversing() const { return reversing_; }

    void onStart() override { apply(); }
    void onLateFrame() override { apply(); }

  private:
    void apply();
    bool reversing_ = false;
};
