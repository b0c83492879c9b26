// What the two level-selection screens share: opening the buttons of finished levels, and
// the advert sequence that ends in the campaign scene's load.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace engine {
class Engine;
}

namespace front {

// For each i, when "<prefix><i>" holds 1: enables the button's image, makes it interactable
// and hides its child 1 (the lock marker). Buttons of unfinished levels are left as the scene
// has them.
void openFinishedLevels(const std::vector<engine::Ref<engine::SceneObject>>& buttons,
                        std::string_view prefix);

// 1 s, interstitial, 0.5 s, bottom-left rectangle and top banners, 4 s, banners down, 0.5 s,
// then "SampleScene" loads: 6 s of game time in all.
engine::Routine campaignLoadSequence(engine::Engine& e);
// 0.5 s, then "MainMenu" loads.
engine::Routine menuLoadSequence(engine::Engine& e);

}  // namespace front
