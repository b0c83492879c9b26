// AnimationsEvent: the operations the cutscene animations call at their key moments (ends of
// intros, speed changes, skip buttons). The time scale they set is process-wide and outlives
// a restart of the level.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

class Gamemanager;

class AnimationsEvent : public engine::Component {
  public:
    engine::Ref<Gamemanager> gamee;
    engine::Ref<engine::SceneObject> L1Skip;  // this cutscene's own skip button

    void Leve101();
    void SkipL1();
    void Leve103();
    void Leve104();
    void M2Level1();
    void FinishGame();
    void FastSpeed();
    void NormalSpeed();
    void L1SkipBtn();
    void L4SkipBtn();
};
