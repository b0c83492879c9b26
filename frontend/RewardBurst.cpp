/*
 * Animates the pieces as a function of progress: place() computes position, size and alpha from
 * stored home values, so no error builds up from frame to frame. Both onShow and onFrame call
 * capture() first, because the homes must be read before anything moves or hides the pieces.
 * onShow then rearms the burst, and onFrame waits for the counter, fires once and feeds the
 * clamped progress to place().
 */
#include "frontend/RewardBurst.h"

#include <algorithm>
#include <cmath>

#include "frontend/CountingScript.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace {

constexpr float kPi = 3.14159265f;

void setAlpha(engine::SceneObject& o, float a) {
    if (auto* image = o.getComponent<engine::Image>()) image->color.a = a;
    if (auto* label = o.getComponent<engine::TextLabel>()) label->color.a = a;
}

// The share of `r` that lies outside every one of `boxes`.
float outsideShare(const engine::Rect& r,
                   const std::vector<engine::Ref<engine::SceneObject>>& boxes) {
    const float area = r.size().x * r.size().y;
    if (area <= 0) return 1;
    float covered = 0;
    // Keeps the largest single overlap, not the sum, so stacked boxes are not counted twice: a 10
    // x 10 piece overlapped by 4 x 5 gives 1 - 20 / 100 = 0.8.
    for (const auto& b : boxes) {
        const engine::SceneObject* o = b.get();
        const auto* rect = o ? o->getComponent<engine::UiRect>() : nullptr;
        if (!rect || !o->activeInHierarchy()) continue;
        const engine::Rect box = rect->screenRect();
        const float w = std::min(r.max.x, box.max.x) - std::max(r.min.x, box.min.x);
        const float h = std::min(r.max.y, box.max.y) - std::max(r.min.y, box.min.y);
        if (w > 0 && h > 0) covered = std::max(covered, w * h);
    }
    return std::clamp(1 - covered / area, 0.f, 1.f);
}

float alphaOf(const engine::SceneObject& o) {
    if (const auto* image = o.getComponent<engine::Image>()) return image->color.a;
    if (const auto* label = o.getComponent<engine::TextLabel>()) return label->color.a;
    return 1;
}

}  // namespace

// Runs once, since place() later overwrites the values read here. Empty entries get a home too,
// which keeps homes_ and pieces on the same indices; pieces must not grow afterwards.
void RewardBurst::capture() {
    if (captured_) return;
    captured_ = true;
    homes_.assign(pieces.size(), Home{});
    for (size_t i = 0; i < pieces.size(); ++i) {
        engine::SceneObject* o = pieces[i].get();
        if (!o) continue;
        if (const auto* rect = o->getComponent<engine::UiRect>()) {
            homes_[i].position = rect->anchoredPosition;
            homes_[i].size = rect->sizeDelta;
        }
        homes_[i].alpha = alphaOf(*o);
    }
}

void RewardBurst::onShow() {
    capture();
    fired_ = false;
    elapsed_ = 0;
    for (const auto& p : pieces)
        if (engine::SceneObject* o = p.get()) setAlpha(*o, 0);
}

void RewardBurst::onFrame() {
    capture();
    if (!fired_) {
        const CountingScript* count = counter.get();
        if (count && count->currentNumber < count->targetNumber) return;
        fired_ = true;
        elapsed_ = 0;
        if (engine::AudioSource* source = jingle.get(); source && source->clip)
            source->playOneShot(source->clip);
    } else {
        elapsed_ += deltaTime();
    }
    // A duration of 0 or less goes straight to the end state, with the pieces invisible.
    place(duration > 0 ? std::min(1.f, elapsed_ / duration) : 1.f);
}

void RewardBurst::place(float u) {
    const size_t n = pieces.size();
    // Out fast, then drifting: the ease of a thrown handful.
    const float out = 1 - (1 - u) * (1 - u) * (1 - u);
    // Full alpha up to u = 0.45, then linear to 0: u = 0.725 gives 0.5.
    const float fade = u < 0.45f ? 1.f : std::max(0.f, 1 - (u - 0.45f) / 0.55f);
    for (size_t i = 0; i < n; ++i) {
        engine::SceneObject* o = pieces[i].get();
        if (!o) continue;
        auto* rect = o->getComponent<engine::UiRect>();
        const Home& home = homes_[i];
        // A fan over the upper two thirds of a turn, every piece its own heading and reach.
        const float k = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.5f;
        // Headings run from -36 to 216 degrees; a lone piece uses k = 0.5, straight along +y.
        const float heading = kPi * (-0.2f + 1.4f * k);
        // The remainder cycles 0, 2, 4, 1, 3, so neighbours land apart: with reach 190 the first
        // three fly 123.5, 156.75 and 190.
        const float far = reach * (0.65f + 0.35f * static_cast<float>((i * 7) % 5) / 4.f);
        if (rect) {
            rect->anchoredPosition =
                home.position + engine::Vec2(std::cos(heading), std::sin(heading)) * far * out -
                engine::Vec2(0, fall * u * u);
            // Sparkles (pictures) flare and shrink away; coins (icons) keep their size.
            if (o->getComponent<engine::Image>()) {
                // Size factor: 0.6 at the start, 1 at u = 0.2, 0.3 at the end.
                const float flare = u < 0.2f ? 0.6f + 2.f * u : 1.f - 0.7f * (u - 0.2f) / 0.8f;
                rect->sizeDelta = home.size * flare;
            }
        }
        // Measured after the move and resize above, so the alpha fits where the piece is now.
        const float clear = rect ? outsideShare(rect->screenRect(), keepClearOf) : 1.f;
        setAlpha(*o, u >= 1 ? 0.f : home.alpha * fade * clear);
    }
}
