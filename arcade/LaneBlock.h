// LaneBlock: a touchable block on the road (a pick-up, a hazard). When an object tagged
// touchTargetTag enters its trigger volume it sends each of its touch functions as a message
// to the object with the function's tag, plays its hit animation and sound, and, when it has
// a touch budget (removeAfterTouches > 0 at start), counts down and removes itself at 0 with a
// death effect. The removal lands at the end of the frame, so the touch always finishes.
#pragma once

#include <string>
#include <vector>

#include "arcade/LaneTypes.h"
#include "platform/anim/animation_clip.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace LaneRun {

class LaneBlock : public engine::Component {
  public:
    std::string touchTargetTag = "Player";
    std::vector<Types::TouchFunction> touchFunctions;
    int removeAfterTouches = 0;
    bool isRemovable = false;  // internal
    engine::AnimationClipPtr hitAnimation;
    engine::AudioClipPtr soundHit;
    std::string soundSourceTag = "GameController";
    engine::Ref<engine::SceneObject> deathEffect;

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
    // The touch itself, by the touching object (the trigger hands over its collider's object).
    void touch(engine::SceneObject& other);
};

}  // namespace LaneRun
