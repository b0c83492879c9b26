// Slider: a whole-number setting kept in the store, shown as a bar and changed by dragging
// along it or by buttons wired to Increase and Decrease (which keys and a pad reach through
// the menu navigation).
//
// Put on the bar's object (with a UiRect and an Image that takes the pointer). The value is
// the store's `storeKey` (defaultValue while absent or out of range), clamped to
// minValue..maxValue; `fill` shows (value - minValue) / (maxValue - minValue) as its fill
// amount, and `valueLabel` the value followed by `suffix`. Read from the store every frame,
// so a value stored by any code shows at once. A drag sets the nearest multiple of `step`
// under the pointer; Increase and Decrease move one step. Every change is stored at once.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/text_label.h"

namespace engine {

class Image;

class Slider : public Component, public PointerHandler {
  public:
    std::string storeKey;
    int minValue = 0;
    int maxValue = 100;
    int step = 10;
    int defaultValue = 100;
    Ref<Image> fill;
    Ref<TextLabel> valueLabel;
    std::string suffix = "%";

    void onPointerDown() override {
        dragging_ = true;
        drag();
    }
    void onPointerUp() override { dragging_ = false; }
    void onHide() override { dragging_ = false; }
    void onShow() override { refresh(); }
    void onFrame() override;
    void Increase() { set(value() + step); }
    void Decrease() { set(value() - step); }
    int value() const;
    void set(int v);

  private:
    void drag();
    void refresh();
    bool dragging_ = false;
};

}  // namespace engine
