/*
 * Adds up frame time and rewrites the label from the running total on each counting frame.
 */
#include "flow/Timmmer.h"

#include <cmath>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

void Timmmer::onFrame() {
    if (!timmer) return;
    totalTime_ += deltaTime();
    UpdateLevelTimer(totalTime_);
    engine().service<engine::Device>().setSleepTimeout(engine::Device::NeverSleep);
}

void Timmmer::UpdateLevelTimer(float totalSeconds) {
    // Minutes are cut, not rounded: 119.7 s gives 1, the remainder 59.7 rounds to 60, and the
    // carry below makes it 02:00.
    int minutes = static_cast<int>(std::floor(totalSeconds / 60.f));
    int seconds = static_cast<int>(engine::math::roundToEven(std::fmod(totalSeconds, 60.f)));
    if (seconds == 60) {
        seconds = 0;
        ++minutes;
    }
    engine::need(timer, "timer").text =
        engine::formatNumber(minutes, "00") + ":" + engine::formatNumber(seconds, "00");
}
