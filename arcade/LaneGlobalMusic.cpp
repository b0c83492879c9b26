#include "arcade/LaneGlobalMusic.h"

#include "platform/core/engine.h"

namespace LaneRun {

void LaneGlobalMusic::onCreate() {
    // The music object that plays on is the first one to have stayed: the one kept from an
    // earlier scene, or, when a scene's first load holds two, the one created first. (Every
    // instanceTime stays 0, so comparing those would remove every copy, the first as well.)
    for (engine::SceneObject* o : engine().findAllWithTag(musicTag)) {
        if (o == &object() || o->removalPending()) continue;
        const auto* other = o->getComponent<LaneGlobalMusic>();
        if (!other || other->staying_) {
            engine().destroy(object());
            return;
        }
    }
    staying_ = true;
}

void LaneGlobalMusic::onStart() {
    if (!object().removalPending()) engine().keepAcrossLoads(object());
}

}  // namespace LaneRun
