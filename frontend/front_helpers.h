// Small checked helpers shared by the front-end screens: showing scene-filled objects,
// writing labels, the ownership test of the vehicle keys, and the stat-bar easing of the two
// vehicle screens. Every helper ends the current step with a SceneError naming the field when
// the scene left it unset or a list too short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace front {

using ObjectList = std::vector<engine::Ref<engine::SceneObject>>;

// Shows or hides the object a field refers to.
void setShown(const engine::Ref<engine::SceneObject>& ref, std::string_view field, bool shown);
// Writes a label a field refers to.
void setText(const engine::Ref<engine::TextLabel>& ref, std::string_view field, std::string text);
// The child at `index` of an object taken from `field`.
engine::SceneObject& childAt(engine::SceneObject& parent, size_t index, std::string_view field);

// "Vehicle<index>" holds exactly 1.
bool vehicleOwned(int index);
// The coin balance as a label shows it.
std::string coinText();

// One easing step of a stat bar toward stats[index] / 100: fill = lerp(fill, target, t),
// where t = frame time x rate, clamped to 0..1.
void easeBar(const engine::Ref<engine::Image>& bar, std::string_view barField,
             const std::vector<float>& stats, std::string_view statsField, int index, float t);

// The four bars of a vehicle screen, in the order speed, handling, brake, grip.
struct StatBars {
    const engine::Ref<engine::Image>& speedBar;
    const engine::Ref<engine::Image>& handlingBar;
    const engine::Ref<engine::Image>& gripBar;
    const engine::Ref<engine::Image>& brakeBar;
    const std::vector<float>& speed;
    const std::vector<float>& handling;
    const std::vector<float>& grip;
    const std::vector<float>& brake;
};
void easeBars(const StatBars& bars, int index, float frameTime, float rate);

// Buys vehicle `index` for `price` if it is not owned: a balance below the price shows
// panels[0] and writes nothing; otherwise the price is taken from the balance, the vehicle
// is marked owned and panels[1] shows. The panel to show is checked before anything is
// written, so a short list never leaves a half-done purchase.
void buyVehicle(const ObjectList& panels, int index, const std::vector<int>& prices);

// Shows exactly vehicles[index]: hides all, then shows that one.
void hideAll(const ObjectList& vehicles);
void showOnly(const ObjectList& vehicles, int index);

}  // namespace front
