/*
 * Drives the count as a self-renewing timer chain: onStart finds the label and makes the first
 * CountUp call, and each CountUp schedules the next.
 */
#include "frontend/NumberCounter.h"

#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

void NumberCounter::onStart() {
    engine::SceneObject* o = engine().find("CountText");
    engine::TextLabel* label = o ? o->getComponent<engine::TextLabel>() : nullptr;
    if (!label)
        throw engine::SceneError(
            "field 'countText': no active object 'CountText' with a TextLabel");
    countText = label->ref<engine::TextLabel>();
    CountUp();
}

void NumberCounter::CountUp() {
    // 100 is still shown; the following call finds 101 and schedules nothing more.
    if (currentCount > 100) return;
    engine::need(countText, "countText").text = engine::decimalText(currentCount);
    ++currentCount;
    invoke("CountUp", 0.05);
}
