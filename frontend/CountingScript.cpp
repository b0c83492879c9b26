/*
 * Raises a number toward a target once per frame, writes it to a label and decides from the same
 * step whether a sound is due. Start-up looks up the label and audio source on the own object,
 * leaving an empty reference where one is absent.
 */
#include "frontend/CountingScript.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

void CountingScript::onStart() {
    auto* label = getComponent<engine::TextLabel>();
    countingText = label ? label->ref<engine::TextLabel>() : engine::Ref<engine::TextLabel>();
    auto* source = getComponent<engine::AudioSource>();
    coinSound = source ? source->ref<engine::AudioSource>() : engine::Ref<engine::AudioSource>();
    currentNumber = 0;
}

void CountingScript::onFrame() {
    if (currentNumber >= targetNumber) return;
    const float step = countSpeed * deltaTime();
    const float moved = engine::math::moveTowards(static_cast<float>(currentNumber),
                                                  static_cast<float>(targetNumber), step);
    // The fraction is dropped, not carried over: from 10 with a step of 1.6, moved is 11.6 and the
    // count becomes 11.
    currentNumber = engine::math::toIntSaturated(std::trunc(moved));
    engine::need(countingText, "countingText").text = engine::decimalText(currentNumber);
    // At 11 with a step of 1.6 this gives 9.4, rounded to 9, so the sound plays; with a step of
    // 0.4 it gives 10.6, rounded back to 11, and the frame is silent.
    const float before = engine::math::roundToEven(static_cast<float>(currentNumber) - step);
    if (!engine::math::approximately(before, static_cast<float>(currentNumber))) PlayCoinSound();
}

void CountingScript::PlayCoinSound() {
    engine::AudioSource* source = coinSound.get();
    if (source && source->clip) source->playOneShot(source->clip);
}
