// CountingScript: counts its own label up from 0 to targetNumber at countSpeed units per
// second, with a coin sound while it counts.
//
// Each counting frame the value moves toward the target by countSpeed x frame time and is
// truncated toward zero, so the count only advances in frames whose step is at least 1 (or
// when the step reaches the target). The coin sound plays when the value, less the step and
// rounded half to even, is not approximately the value: every frame whose step is above 0.5.
#pragma once

#include "platform/core/component.h"

namespace engine {
class AudioSource;
class TextLabel;
}  // namespace engine

class CountingScript : public engine::Component {
  public:
    int targetNumber = 0;
    float countSpeed = 0;  // units per second
    int currentNumber = 0;
    engine::Ref<engine::TextLabel> countingText;  // taken from the own object at start-up
    engine::Ref<engine::AudioSource> coinSound;   // taken from the own object at start-up

    void onStart() override;
    void onFrame() override;
    // One-shot of the coin clip; nothing without a source or a clip.
    void PlayCoinSound();
};
