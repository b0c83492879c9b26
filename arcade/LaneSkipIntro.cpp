/*
 * Skipping moves the default state's time to its length rather than stopping the player, for intro
 * and menu alike.
 */
#include "arcade/LaneSkipIntro.h"

#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"

namespace LaneRun {

namespace {
void toEnd(engine::AnimationPlayer& player) {
    if (engine::AnimationState* st = player.defaultState()) st->time = st->length();
}
}  // namespace

void LaneSkipIntro::onStart() {
    AdService::ShowBannerBottom();
}

void LaneSkipIntro::onFrame() {
    engine::AnimationPlayer* intro = introAnimation.get();
    if (!intro) return;
    // The condition can hold for many frames; SkipIntro then just sets the same end times again.
    if (engine().service<engine::Input>().getButton(skipButton) || !intro->isPlaying()) SkipIntro();
}

void LaneSkipIntro::SkipIntro() {
    if (auto* intro = introAnimation.get()) toEnd(*intro);
    if (auto* menu = menuAnimation.get()) toEnd(*menu);
}

}  // namespace LaneRun
