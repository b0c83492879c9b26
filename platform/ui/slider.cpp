/*
 * Turns a pointer position or a step into a stored whole number and mirrors it in the bar and
 * label. Both drag and the step buttons go through set, which clamps, stores and refreshes;
 * onFrame repeats the drag while the pointer is held.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace engine {

int Slider::value() const {
    const int v = storeKey.empty() ? defaultValue : PrefsStore::GetInt(storeKey, defaultValue);
    // An out-of-range stored value gives the default, not the nearest bound: with 0..100 and
    // default 50, a stored 150 reads as 50.
    return v < minValue || v > maxValue ? std::clamp(defaultValue, minValue, maxValue) : v;
}

void Slider::set(int v) {
    v = std::clamp(v, minValue, maxValue);
    // Skipping an equal value keeps a held drag from writing the store every frame.
    if (!storeKey.empty() && v != value()) PrefsStore::SetInt(storeKey, v);
    refresh();
}

void Slider::drag() {
    const UiRect* rect = object().getComponent<UiRect>();
    if (!rect) return;
    const Rect r = rect->screenRect();
    const float width = r.size().x;
    if (width <= 0) return;
    const float t =
        std::clamp((engine().service<Input>().pointerPosition().x - r.min.x) / width, 0.f, 1.f);
    const float raw = static_cast<float>(minValue) + t * static_cast<float>(maxValue - minValue);
    const int unit = std::max(1, step);
    // Steps count from minValue: with 0..100 and step 30, t = 0.5 gives lround(1.67) = 2, so 60.
    // The far end would round to 90, hence the maxValue case below.
    const int snapped =
        minValue +
        static_cast<int>(std::lround((raw - static_cast<float>(minValue)) / unit)) * unit;
    set(t >= 1.f ? maxValue : snapped);
}

void Slider::onFrame() {
    if (dragging_) drag();
    refresh();
}

void Slider::refresh() {
    const int v = value();
    if (Image* f = fill.get())
        f->fillAmount = maxValue > minValue ? static_cast<float>(v - minValue) /
                                                  static_cast<float>(maxValue - minValue)
                                            : 1.f;
    if (TextLabel* l = valueLabel.get()) {
        // Rewritten only when it changes: a label's text is compared every frame.
        std::string text = std::to_string(v) + suffix;
        if (l->text != text) l->text = std::move(text);
    }
}

}  // namespace engine
