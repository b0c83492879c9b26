/*
 * Activates the entry at the stored index, deactivates the others and stores the successor.
 */
#include "arcade/LaneSwitchObjects.h"

#include "platform/core/scene_object.h"
#include "platform/store/prefs_store.h"

namespace LaneRun {

void LaneSwitchObjects::onStart() {
    switchIndex = engine::PrefsStore::GetInt(storeKeyName, switchIndex);
    const int count = static_cast<int>(switchObjects.size());
    for (index = 0; index < count; ++index)
        if (engine::SceneObject* o = switchObjects[static_cast<size_t>(index)].get())
            o->setActive(index == switchIndex);
    // With three entries 1 becomes 2 and 2 becomes 0; with one, 0 stays 0.
    switchIndex = switchIndex >= count - 1 ? 0 : switchIndex + 1;
    engine::PrefsStore::SetInt(storeKeyName, switchIndex);
}

}  // namespace LaneRun
