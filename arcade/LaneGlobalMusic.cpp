#include "arcade/LaneGlobalMusic.h"

#include "platform/core/engine.h"

namespace LaneRun {

void LaneGlobalMusic::onCreate() {
    const auto music = engine().findAllWithTag(musicTag);
    if (music.size() < 2) return;
    // Every object's instanceTime stays 0, so the newcomer is never the older one.
    for (engine::SceneObject* o : music) {
        if (o == &object()) continue;
        const auto* other = o->getComponent<LaneGlobalMusic>();
        if (!other || other->instanceTime <= instanceTime) {
            engine().destroy(object());
            return;
        }
    }
}

void LaneGlobalMusic::onStart() {
    if (!object().removalPending()) engine().keepAcrossLoads(object());
}

}  // namespace LaneRun
