/*
 * Steps a clip by hand on its own real-time clock. onCreate finds the player on the same object;
 * PlayAnimation resets the clock and sets isAnimating, and onFrame then poses the clip until its
 * end clears that flag.
 */
#include "arcade/LaneAnimateUI.h"

#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/core/scene_error.h"

namespace LaneRun {

float LaneAnimateUI::realNow() const {
    return static_cast<float>(engine().time().realTime);
}

void LaneAnimateUI::onCreate() {
    currentTime = previousTime = realNow();
    if (auto* player = getComponent<engine::AnimationPlayer>())
        animationObject = player->ref<engine::AnimationPlayer>();
}

void LaneAnimateUI::onShow() {
    if (playOnEnabled) PlayAnimation();
}

void LaneAnimateUI::PlayAnimation() {
    if (!introAnimation) return;
    animationTime = 0;
    currentTime = previousTime = realNow();
    isAnimating = true;
    engine::need(animationObject, "animationObject").play();
}

void LaneAnimateUI::onFrame() {
    if (!introAnimation || !isAnimating) return;
    deltaTime = realNow() - previousTime;
    currentTime = previousTime = realNow();

    engine::AnimationPlayer& player = engine::need(animationObject, "animationObject");
    engine::AnimationState* st = player.state(introAnimation->name);
    if (!st)
        throw engine::SceneError("animation player has no clip '" + introAnimation->name + "'");
    st->time = animationTime;
    player.sample();
    animationTime += deltaTime;

    // The length is that of the player's own clip; without one it is 0, and the first step ends
    // the playback.
    const float length = player.clip ? player.clip->length : 0.f;
    if (animationTime >= length) {
        // The clock can overshoot: on a clip of 1.0 s, a step from 0.98 to 1.01 still samples 1.0.
        st->time = length;
        player.sample();
        isAnimating = false;
    }
}

}  // namespace LaneRun
