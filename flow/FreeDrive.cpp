/*
 * Runs a driving session by reacting to frames, collisions and pause calls. onStart loads the
 * stored best, onFrame raises it as the drift total grows, and hard collisions shake the camera.
 * The time scale is shared with the whole engine, so every way out of a pause sets it to 1.
 */
#include "flow/FreeDrive.h"

#include "common/progress_keys.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "vehicle/DriftManager.h"
#include "vehicle/camshake.h"

using engine::PrefsStore;

namespace {
constexpr float kMaxJolt = 3;  // times shakeDistance, however hard the hit
}

void FreeDrive::onStart() {
    engine().setTimeScale(1);
    best_ = PrefsStore::GetInt(keys::FreeDriveBest);
    if (engine::SceneObject* p = pausePanel.get()) p->setActive(false);
    showBest();
}

void FreeDrive::showBest() {
    if (engine::TextLabel* t = bestText.get())
        t->text = "Best: " + engine::formatNumber(best_, "###,###,000");
}

void FreeDrive::onFrame() {
    const DriftManager& d = engine::need(drift, "drift");
    const int total = engine::math::roundToInt(d.totalScore);
    // Compares whole numbers, so the store and label are touched only when the rounded total
    // passes the best.
    if (total > best_) {
        best_ = total;
        PrefsStore::SetInt(keys::FreeDriveBest, best_);
        showBest();
    }
}

void FreeDrive::onCollisionStart(const engine::Collision& collision) {
    const float impulse = glm::length(collision.impulse);
    // Written as a negated test so that a NaN impulse is dropped too.
    if (!(impulse > hardHit)) return;
    ++hardHits_;
    if (camshake* s = shake.get()) s->update();
    if (engine::SceneObject* cam = followCamera.get()) {
        auto& rng = engine::random();
        // With the defaults, an impulse of 6000 moves the camera 1 m, and from 9000 up it stays at
        // 1.5 m.
        const float size = shakeDistance * std::min(impulse / hardHit, kMaxJolt);
        // The fixed upward part keeps the vector from being zero, which normalize could not
        // handle.
        const engine::Vec3 dir =
            glm::normalize(engine::Vec3(rng.range(-1.f, 1.f), 0.6f, rng.range(-1.f, 1.f)));
        cam->setPosition(cam->position() + dir * size);
    }
}

void FreeDrive::Pause() {
    paused_ = true;
    engine().setTimeScale(0);
    if (engine::SceneObject* h = hud.get()) h->setActive(false);
    engine::need(pausePanel, "pausePanel").setActive(true);
}

void FreeDrive::Resume() {
    paused_ = false;
    engine().setTimeScale(1);
    if (engine::SceneObject* h = hud.get()) h->setActive(true);
    engine::need(pausePanel, "pausePanel").setActive(false);
}

void FreeDrive::Restart() {
    // Set before loading because a pause leaves the scale at 0, which would carry over into the
    // loaded scene.
    engine().setTimeScale(1);
    engine().loadScene(engine().sceneIndex());
}

void FreeDrive::Leave() {
    engine().setTimeScale(1);
    engine().loadScene(menuScene);
}
