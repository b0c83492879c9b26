// LaneSkipIntro: asks for the bottom banner at start and cuts the start scene's intro short:
// while the skip button is held, or once the intro no longer plays, both the intro and the
// menu's entry animation are put on their last pose.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace engine {
class AnimationPlayer;
}

namespace LaneRun {

class LaneSkipIntro : public engine::Component {
  public:
    engine::Ref<engine::AnimationPlayer> introAnimation;
    std::string skipButton = "Fire1";
    engine::Ref<engine::AnimationPlayer> menuAnimation;

    void onStart() override;
    void onFrame() override;
    void SkipIntro();
};

}  // namespace LaneRun
