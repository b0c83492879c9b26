/*
 * Carries a checkpoint level choice to a scene load, with a session value and key prefix of its
 * own but the same shared sequences as the campaign screen, so a change to those helpers affects
 * both.
 */
#include "frontend/LevelSelectionM2.h"

#include "common/progress_keys.h"
#include "frontend/front_helpers.h"
#include "frontend/level_screen.h"
#include "platform/core/engine.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"

void LevelSelectionM2::onStart() {
    engine().setTimeScale(1);
    front::openFinishedLevels(LevelButton, keys::LevelM2Prefix);
}

void LevelSelectionM2::selectlevel(int Level) {
    // Stored before the routine starts, so the number is in place by the time the campaign scene
    // loads.
    LevelNo = Level;
    front::setShown(Loading, "Loading", true);
    VehiclePhysics::SetBehavior(2);  // the checkpoint levels always drive with drift
    startRoutine("SceneLoading");
    AdService::HideAllBanners();
}

void LevelSelectionM2::levelback() {
    startRoutine("wait");
}

engine::Routine LevelSelectionM2::SceneLoading() {
    return front::campaignLoadSequence(engine());
}

// Passes on the shared menu sequence; levelback starts it by the name "wait", so the two must be
// renamed together.
engine::Routine LevelSelectionM2::wait() {
    return front::menuLoadSequence(engine());
}
