/*
 * Turns scene references and stored preferences into checked steps for the screens. References
 * pass through engine::need, with the field name going into the error. Ownership and the balance
 * are read from PrefsStore on every call and never cached, so a purchase is visible to the next
 * read.
 */
#include "frontend/front_helpers.h"

#include "common/progress_keys.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace front {

using engine::PrefsStore;

void setShown(const engine::Ref<engine::SceneObject>& ref, std::string_view field, bool shown) {
    engine::need(ref, field).setActive(shown);
}

void setText(const engine::Ref<engine::TextLabel>& ref, std::string_view field, std::string text) {
    engine::need(ref, field).text = std::move(text);
}

engine::SceneObject& childAt(engine::SceneObject& parent, size_t index, std::string_view field) {
    engine::SceneObject* c = parent.child(index);
    if (!c)
        throw engine::SceneError("field '" + std::string(field) + "': object '" + parent.path() +
                                 "' has no child " + std::to_string(index));
    return *c;
}

bool vehicleOwned(int index) {
    return PrefsStore::GetInt(keys::composed(keys::VehiclePrefix, index)) == 1;
}

std::string coinText() {
    return engine::decimalText(PrefsStore::GetInt(keys::TotalCash));
}

void easeBar(const engine::Ref<engine::Image>& bar, std::string_view barField,
             const std::vector<float>& stats, std::string_view statsField, int index, float t) {
    engine::Image& image = engine::need(bar, barField);
    const float target = engine::need(stats, index, statsField) / 100.f;
    // Moves a fraction of the remaining gap: fill 0.5, stat 80 and t 0.1 give 0.5 + 0.1 * (0.8 -
    // 0.5) = 0.53.
    image.fillAmount = engine::math::lerp(image.fillAmount, target, t);
}

void easeBars(const StatBars& b, int index, float frameTime, float rate) {
    // Without the clamp a long frame would carry the bars past their targets; at 1 they land
    // exactly on them.
    const float t = engine::math::clamp01(frameTime * rate);
    easeBar(b.speedBar, "Speedfill", b.speed, "speed", index, t);
    easeBar(b.handlingBar, "handlingfill", b.handling, "handling", index, t);
    easeBar(b.brakeBar, "Brakefill", b.brake, "brake", index, t);
    easeBar(b.gripBar, "Gripfill", b.grip, "grip", index, t);
}

void buyVehicle(const ObjectList& panels, int index, const std::vector<int>& prices) {
    // A repeated press on an owned vehicle charges nothing and shows no panel.
    if (vehicleOwned(index)) return;
    const int balance = PrefsStore::GetInt(keys::TotalCash);
    const int cost = engine::need(prices, index, "VehiclePrice");
    // A balance equal to the cost is enough and leaves 0.
    if (balance < cost) {
        engine::need(panels, 0, "Panel").setActive(true);
        return;
    }
    engine::SceneObject& done = engine::need(panels, 1, "Panel");
    PrefsStore::SetInt(keys::TotalCash, engine::math::saturatingSub(balance, cost));
    PrefsStore::SetInt(keys::composed(keys::VehiclePrefix, index), 1);
    done.setActive(true);
}

void hideAll(const ObjectList& vehicles) {
    for (size_t i = 0; i < vehicles.size(); ++i)
        engine::need(vehicles, static_cast<long long>(i), "Vehicle").setActive(false);
}

void showOnly(const ObjectList& vehicles, int index) {
    // Looked up before hideAll, so a bad index throws while the current vehicle is still visible.
    engine::SceneObject& shown = engine::need(vehicles, index, "Vehicle");
    hideAll(vehicles);
    shown.setActive(true);
}

}  // namespace front
