/*
 * Unlocks level buttons from stored progress and provides the timed sequences that end in a scene
 * load. The sequences are coroutines that hold the engine by reference across their waits, so the
 * engine must outlive them.
 */
#include "frontend/level_screen.h"

#include "common/progress_keys.h"
#include "frontend/front_helpers.h"
#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/packages/ad_service.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace front {

namespace {
// Fetches a required component, throwing an error that names the field, the object and the missing
// type.
template <class T>
T& componentOf(engine::SceneObject& o, std::string_view field, std::string_view typeName) {
    T* t = o.getComponent<T>();
    if (!t)
        throw engine::SceneError("field '" + std::string(field) + "': object '" + o.path() +
                                 "' has no " + std::string(typeName));
    return *t;
}
}  // namespace

void openFinishedLevels(const std::vector<engine::Ref<engine::SceneObject>>& buttons,
                        std::string_view prefix) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Tested before the button is looked up, so an empty entry for an unfinished level raises
        // no error.
        if (engine::PrefsStore::GetInt(keys::composed(prefix, static_cast<int>(i))) != 1) continue;
        engine::SceneObject& b = engine::need(buttons, static_cast<long long>(i), "LevelButton");
        // All three parts are fetched before any is changed, so a button lacking one throws
        // without being left half unlocked.
        auto& image = componentOf<engine::Image>(b, "LevelButton", "Image");
        auto& button = componentOf<engine::Button>(b, "LevelButton", "Button");
        engine::SceneObject& lock = childAt(b, 1, "LevelButton");
        image.setEnabled(true);
        button.interactable = true;
        lock.setActive(false);
    }
}

engine::Routine campaignLoadSequence(engine::Engine& e) {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowRectangleBannerBottomLeft();
    AdService::ShowAdaptiveBannerTop();
    co_await engine::WaitSeconds{4};
    // Banners come down before the load, so they are not carried into the next scene.
    AdService::HideAllBanners();
    co_await engine::WaitSeconds{0.5};
    e.loadScene("SampleScene");
}

engine::Routine menuLoadSequence(engine::Engine& e) {
    co_await engine::WaitSeconds{0.5};
    e.loadScene("MainMenu");
}

}  // namespace front
