// LaneToggleSound: the arcade sound on/off button. The setting is a real number (1 on, 0 off)
// stored under soundStoreKey; with nothing stored it starts from the sound source's volume.
// Every change is stored at once and applied to the source's volume; the button's image is
// opaque only while the setting is exactly 1.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace LaneRun {

class LaneToggleSound : public engine::Component {
  public:
    std::string soundObjectTag = "Sound";
    engine::Ref<engine::SceneObject> soundObject;
    std::string soundStoreKey = "SoundVolume";
    float currentState = 1;  // internal

    void onCreate() override;
    void SetSound();
    void ToggleSound();
    void StartSound();

  private:
    void findSoundObject();
};

}  // namespace LaneRun
