/*
 * Reads a number from a label's text each frame and turns it into a bar's fill.
 */
#include "frontend/FillFromCount.h"

#include <algorithm>

#include "platform/core/float_text.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

void FillFromCount::onFrame() {
    const engine::TextLabel* label = count.get();
    engine::Image* bar = fill.get();
    // Written as a negated comparison so that a NaN maximum is turned away along with zero and
    // negative ones.
    if (!label || !bar || !(maximum > 0)) return;
    float value = 0;
    const char* first = label->text.data();
    const char* end = first;
    // The engine's reader: the browser build's library has no float from_chars.
    if (!engine::readFloat(first, first + label->text.size(), value, end) || end == first) return;
    // With maximum 100, a value of 45 fills 0.45 and 130 is held at 1.
    bar->fillAmount = std::clamp(value / maximum, 0.f, 1.f);
}
