// FillFromCount: a progress bar that shows what a counting label says. Every frame `fill`'s
// fill amount is the number in `count` divided by `maximum` (0..1; text that is not a number
// leaves the bar as it is), so the bar and its percentage agree at any frame rate.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

class FillFromCount : public engine::Component {
  public:
    engine::Ref<engine::TextLabel> count;
    engine::Ref<engine::Image> fill;
    float maximum = 100;

    void onFrame() override;
};
