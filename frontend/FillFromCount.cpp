#include "frontend/FillFromCount.h"

#include <algorithm>
#include <charconv>

#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

void FillFromCount::onFrame() {
    const engine::TextLabel* label = count.get();
    engine::Image* bar = fill.get();
    if (!label || !bar || !(maximum > 0)) return;
    float value = 0;
    const char* first = label->text.data();
    const auto [end, error] = std::from_chars(first, first + label->text.size(), value);
    if (error != std::errc() || end == first) return;
    bar->fillAmount = std::clamp(value / maximum, 0.f, 1.f);
}
