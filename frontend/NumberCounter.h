// NumberCounter: counts the label of the scene's "CountText" object from 0 to 100, one step
// every 0.05 s of game time, once per scene load. The label is looked up at start-up; the
// scene must hold an active "CountText" object with a text label.
#pragma once

#include "platform/core/component.h"

namespace engine {
class TextLabel;
}

class NumberCounter : public engine::Component {
  public:
    engine::Ref<engine::TextLabel> countText;  // replaced at start-up
    int currentCount = 0;                      // the next value to show

    void onStart() override;
    // Shows the count and schedules itself again; past 100 the chain ends.
    void CountUp();
};
