// LanePlayer: the arcade car. It drives forward along its own axis at `speed` units per second
// of scaled time and turns towards the heading the controller sends ("SetTurn"), snapping onto
// it once within 5 degrees. Three seconds after its start it speeds up to 4 and switches from
// the opening camera to the running one. Die ends the run (the controller's game-over routine
// starts 2 s later); Victory stops the car and plays its victory animation.
//
// The wreck: when the car dies with a `wreckEffect` template set, a copy of it is placed where
// the car was (its position and rotation) and the car's `wreckParts` (its body and wheels)
// move into the copy's child "Tumble" (or the copy itself without one), keeping where they
// are, before the car's object is removed. The copy's own animation then tumbles them, so the
// crash is seen while the run ends exactly as it does without a wreck.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace LaneRun {

class LanePlayer : public engine::Component {
  public:
    using ObjectRef = engine::Ref<engine::SceneObject>;

    ObjectRef thisTransform;   // internal
    ObjectRef gameController;  // internal
    float speed = 0.1f;
    float turnSpeed = 100;
    float turnDirection = 0;  // internal: target yaw
    std::vector<ObjectRef> wheels;
    ObjectRef deathEffect;
    std::string animationVictory = "PlayerVictory";
    bool isVictorious = false;  // internal
    std::vector<engine::AudioClipPtr> soundTurn;
    std::string soundSourceTag = "GameController";
    ObjectRef soundSource;  // internal
    std::vector<ObjectRef> camss;
    ObjectRef wreckEffect;              // optional template; see the wreck above
    std::vector<ObjectRef> wreckParts;  // what of the car the wreck takes over

    void onStart() override;
    void onFrame() override;

    void SetTurn(float direction);
    void Victory();
    void Die(int deathType);
    void PlayerSpeed();

  private:
    void leaveWreck();
    bool dead_ = false;  // Die ran: the car is being removed
};

}  // namespace LaneRun
