// LaneAnimateUI: plays an interface clip in real time, so panels still move while the time
// scale is 0 (a frozen run) or raised by the speed-ups. Each time its object is shown it
// replays from the start (with playOnEnabled); the first step shows the pose at 0 and the
// last one holds the clip's final pose.
#pragma once

#include "platform/anim/animation_clip.h"
#include "platform/core/component.h"

namespace engine {
class AnimationPlayer;
}

namespace LaneRun {

class LaneAnimateUI : public engine::Component {
  public:
    float currentTime = 0;   // internal: real time at the last step
    float previousTime = 0;  // internal
    float deltaTime = 0;     // internal: real seconds since the previous step
    engine::AnimationClipPtr introAnimation;
    engine::Ref<engine::AnimationPlayer> animationObject;  // internal: the own player
    float animationTime = 0;   // internal: position in the clip, real seconds
    bool isAnimating = false;  // internal
    bool playOnEnabled = true;

    void onCreate() override;
    void onShow() override;
    void onFrame() override;
    void PlayAnimation();

  private:
    float realNow() const;
};

}  // namespace LaneRun
