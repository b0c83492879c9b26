/*
 * Takes a level choice through to a scene load: the number goes into the session value, the
 * loading object is shown, a driving preset may be applied, and a routine started by name runs the
 * shared load sequence. Going back starts the menu sequence in the same way.
 */
#include "frontend/LevelSelection.h"

#include "common/progress_keys.h"
#include "frontend/front_helpers.h"
#include "frontend/level_screen.h"
#include "platform/core/engine.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"

void LevelSelection::onStart() {
    engine().setTimeScale(1);
    front::openFinishedLevels(LevelButton, keys::LevelPrefix);
}

void LevelSelection::selectlevel(int Level) {
    LevelNo = Level;
    front::setShown(Loading, "Loading", true);
    // Read at each choice, so the latest stored value counts. The preset passed on is one higher
    // than the stored number: 1 gives 2, and 2 gives 3.
    const int behaviour = engine::PrefsStore::GetInt(keys::ModeChange);
    if (behaviour == 2)
        VehiclePhysics::SetBehavior(3);
    else if (behaviour == 1)
        VehiclePhysics::SetBehavior(2);
    startRoutine("SceneLoading");
    AdService::HideAllBanners();
}

void LevelSelection::levelback() {
    startRoutine("wait");
}

engine::Routine LevelSelection::SceneLoading() {
    // Has no co_await of its own: it returns the helper's routine, which is what startRoutine then
    // runs.
    return front::campaignLoadSequence(engine());
}

engine::Routine LevelSelection::wait() {
    return front::menuLoadSequence(engine());
}
