// MainPlayer: on the root of each player vehicle. Recognises the finish volumes it drives
// into ("Finish", "FinishL2", "FinishM2") and the mode-2 checkpoints ("CheckPoint"): pays the
// coin reward and marks the level finished at the moment of entry, slows or freezes the
// vehicle and starts the level's finish sequence. After a mode-2 finish it glides the
// (kinematic) vehicle onto the level's finish spot for as long as the scene lives.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

class Gamemanager;

class MainPlayer : public engine::Component {
  public:
    engine::Ref<Gamemanager> gamee;

    void onTriggerEnter(engine::Collider& other) override;
    // A hard knock (over 3 m/s of speed lost or gained at once) gives a short vibration.
    void onCollisionStart(const engine::Collision& collision) override;
    void onFrame() override;  // the mode-2 finish glide
    engine::Routine FinishM2Delay();
    bool finishLevel() const { return finishLevel_; }

  private:
    void enterFinish(engine::SceneObject& entered);
    void enterFinishL2();
    void enterCheckPoint(engine::SceneObject& entered);
    void enterFinishM2(engine::SceneObject& entered);

    bool finishLevel_ = false;
};
