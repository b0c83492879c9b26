/*
 * Turns moments in the cutscenes into time-scale changes, skip-button visibility and calls to the
 * game manager's hand-overs. A raised scale lasts until another call resets it, as Leve101,
 * Leve104 and NormalSpeed do.
 */
#include "flow/AnimationsEvent.h"

#include "flow/Gamemanager.h"
#include "flow/scene_access.h"
#include "platform/core/engine.h"

void AnimationsEvent::Leve101() {
    engine().setTimeScale(1);
    engine::need(gamee, "gamee").L1Cutscene();
    flow::setShown(L1Skip, "L1Skip", false);
}

void AnimationsEvent::SkipL1() {
    engine().setTimeScale(2);
}

// Neither this nor L3Cutscene sets the time scale, so the last one set stays.
void AnimationsEvent::Leve103() {
    engine::need(gamee, "gamee").L3Cutscene();
}

void AnimationsEvent::Leve104() {
    engine().setTimeScale(1);
    engine::need(gamee, "gamee").L4Cutscene();
}

void AnimationsEvent::M2Level1() {
    engine::need(gamee, "gamee").M2L1Cutscene();
}

void AnimationsEvent::FinishGame() {
    flow::setShown(engine::need(gamee, "gamee").panels, 0, "gamee.panels", true);
}

void AnimationsEvent::FastSpeed() {
    engine().setTimeScale(1.6f);
}

void AnimationsEvent::NormalSpeed() {
    engine().setTimeScale(1);
}

void AnimationsEvent::L1SkipBtn() {
    flow::setShown(L1Skip, "L1Skip", true);
}

void AnimationsEvent::L4SkipBtn() {
    flow::setShown(L1Skip, "L1Skip", true);
}
