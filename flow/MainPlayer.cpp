/*
 * Turns the trigger entries of a player vehicle into level results. The tag of the entered object
 * picks a handler; the finish handlers pay the reward, store progress under the level's key and
 * then start a sequence. Mode-1 sequences run as routines on Gamemanager, while the mode-2 one
 * runs on this component and sets finishLevel_, which switches on the glide in onFrame.
 */
#include "flow/MainPlayer.h"

#include "common/progress_keys.h"
#include "common/selections.h"
#include "flow/Gamemanager.h"
#include "flow/scene_access.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/vibration.h"
#include "platform/packages/chase_camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/prefs_store.h"

using engine::PrefsStore;

namespace {
constexpr int kFinishReward = 500;

// A balance of 1200 becomes 1700; the saturating add keeps a balance near the int limit from
// wrapping to a negative one.
void payReward() {
    PrefsStore::SetInt(keys::TotalCash, engine::math::saturatingAdd(
                                            PrefsStore::GetInt(keys::TotalCash), kFinishReward));
}

engine::RigidBody& bodyOf(engine::SceneObject& o, const char* what) {
    return flow::componentOf<engine::RigidBody>(o, what, "RigidBody");
}
}  // namespace

// One tag per object, so at most one branch acts.
void MainPlayer::onTriggerEnter(engine::Collider& other) {
    engine::SceneObject& entered = other.object();
    const std::string& tag = entered.tag();
    const bool finish = tag == "Finish" || tag == "FinishL2" || tag == "FinishM2";
    // The player feels a checkpoint and the end of the run (where the device vibrates).
    if (finish)
        engine::Vibration::pulseOn(engine(), engine::Vibration::kEnd);
    else if (tag == "CheckPoint")
        engine::Vibration::pulseOn(engine(), engine::Vibration::kTap);
    // The pulse has already been sent, so a handler that stops on a missing reference does not
    // suppress it.
    if (tag == "Finish")
        enterFinish(entered);
    else if (tag == "FinishL2")
        enterFinishL2();
    else if (tag == "CheckPoint")
        enterCheckPoint(entered);
    else if (tag == "FinishM2")
        enterFinishM2(entered);
}

// Impulse divided by mass is the change of speed, so the threshold is the same for light and heavy
// vehicles: 4800 N·s on 1200 kg is 4 m/s and vibrates, 2400 N·s is 2 m/s and does not. The mass
// check protects the division.
void MainPlayer::onCollisionStart(const engine::Collision& collision) {
    const engine::RigidBody* body = object().getComponent<engine::RigidBody>();
    if (!body || body->mass <= 0) return;
    if (engine::math::magnitude(collision.impulse) / body->mass > 3.f)
        engine::Vibration::pulseOn(engine(), engine::Vibration::kKnock);
}

// Reward and progress are written before the routine starts, so they do not depend on the sequence
// running to its end.
void MainPlayer::enterFinish(engine::SceneObject& entered) {
    Gamemanager& gm = engine::need(gamee, "gamee");
    const int n = selections::LevelSelection::LevelNo;
    payReward();
    bodyOf(object(), "vehicle").drag = 8;
    flow::setShown(gm.ui, "gamee.ui", false);
    PrefsStore::SetInt(keys::composed(keys::LevelPrefix, n), 1);
    if (n != 0) {
        bodyOf(entered, "entered Finish object").isKinematic = true;
        flow::childAt(object(), 0, "vehicle").setActive(true);
        flow::componentOf<engine::AudioSource>(entered, "entered Finish object", "AudioSource")
            .setEnabled(false);
        gm.startRoutine("LevelFinish");
    } else {
        // Level 0 brakes the entered object through drag and leaves it dynamic, where the other
        // levels freeze it at once.
        bodyOf(entered, "entered Finish object").drag = 20;
        gm.startRoutine("L1Finish");
    }
}

void MainPlayer::enterFinishL2() {
    Gamemanager& gm = engine::need(gamee, "gamee");
    const int n = selections::LevelSelection::LevelNo;
    payReward();
    PrefsStore::SetInt(keys::composed(keys::LevelPrefix, n), 1);
    bodyOf(object(), "vehicle").drag = 8;
    flow::setShown(gm.ui, "gamee.ui", false);
    if (n == 1) {
        gm.setMusicVolume(0.2f);
        gm.startRoutine("L2Finish");
    } else if (n == 4) {
        gm.startRoutine("L5Finish");
    }
}

void MainPlayer::enterCheckPoint(engine::SceneObject& entered) {
    Gamemanager& gm = engine::need(gamee, "gamee");
    // Removing the checkpoint keeps it from firing twice; the sound belongs to Gamemanager's
    // source, not to the destroyed object.
    engine().destroy(entered);
    engine::need(gm.chekpoint, "gamee.chekpoint").play();
}

void MainPlayer::enterFinishM2(engine::SceneObject& entered) {
    Gamemanager& gm = engine::need(gamee, "gamee");
    payReward();
    PrefsStore::SetInt(keys::composed(keys::LevelM2Prefix, selections::LevelSelectionM2::LevelNo),
                       1);
    ChaseCamera& cam = gm.chaseCamera();
    cam.target.reset();
    cam.setEnabled(false);
    // A kinematic body ignores forces, so physics does not work against the positions that onFrame
    // writes.
    bodyOf(object(), "vehicle").isKinematic = true;
    entered.setActive(false);
    engine::need(gm.chekpoint, "gamee.chekpoint").play();
    flow::setShown(gm.ui, "gamee.ui", false);
    startRoutine(FinishM2Delay());
}

engine::Routine MainPlayer::FinishM2Delay() {
    Gamemanager& gm = engine::need(gamee, "gamee");
    flow::setShown(gm.fade_panel1, "gamee.fade_panel1", true);
    finishLevel_ = true;
    co_await engine::WaitSeconds{3};
    // The reference is resolved again because the object behind it may have changed during the
    // wait.
    Gamemanager& later = engine::need(gamee, "gamee");
    later.setMusicVolume(0.1f);
    flow::setShown(later.panels, 0, "gamee.panels", true);
}

void MainPlayer::onFrame() {
    if (!finishLevel_) return;
    Gamemanager& gm = engine::need(gamee, "gamee");
    engine::SceneObject& target =
        flow::entry(gm.finishPosM2, selections::LevelSelectionM2::LevelNo, "gamee.finishPosM2");
    const float dt = deltaTime();
    engine::SceneObject& self = object();
    const engine::Vec3 pos = self.position();
    // Each frame covers the fraction dt of the remaining gap: at 0.02 s, 10 m shrinks to 9.8 m.
    // The clamp makes a frame longer than one second land on the target instead of passing it.
    self.setPosition(pos + (target.position() - pos) * engine::math::clamp01(dt));
    self.setRotation(engine::math::slerp(self.rotation(), target.rotation(), dt * 0.6f));
}
