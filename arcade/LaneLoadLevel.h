// LaneLoadLevel: the arcade mode's scene buttons. A request (LoadLevel, RestartLevel, LoadURL)
// sets the time scale to 1 so that its delay runs even from a paused or sped-up run, plays the
// load sound, places the transition effect (scene changes only) and runs the matching Execute
// operation loadDelay seconds later. ScreenChange00 turns the screen back to landscape for
// leaving the mode. An empty web address opens nothing and is logged.
#pragma once

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace LaneRun {

class LaneLoadLevel : public engine::Component {
  public:
    float loadDelay = 1;
    std::string urlName;
    std::string levelName;
    engine::AudioClipPtr soundLoad;
    std::string soundSourceTag = "GameController";
    engine::Ref<engine::SceneObject> soundSource;
    std::string loadAnimation;  // kept for the scenes; nothing plays it
    engine::Ref<engine::SceneObject> transition;

    void onStart() override;

    void LoadURL();
    void LoadLevel();
    void RestartLevel();
    void ScreenChange00();
    void ExecuteLoadURL();
    void ExecuteLoadLevel();
    void ExecuteRestartLevel();

  private:
    void request(bool sceneChange);
};

}  // namespace LaneRun
