// LanePlaySound: plays clips once on the shared audio source of the object tagged
// audioSourceTag: a random one of audioList (at start with playOnStart), one by index, or a
// given clip. Scenes reach all three forms through the one operation name "PlaySound": no
// argument picks at random, a number is an index, a text names a clip.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace LaneRun {

class LanePlaySound : public engine::Component {
  public:
    std::vector<engine::AudioClipPtr> audioList;
    std::string audioSourceTag = "Sound";
    bool playOnStart = true;

    void onStart() override;
    void PlaySound();
    void PlaySound(int soundIndex);
    void PlaySound(const engine::AudioClipPtr& clip);
};

}  // namespace LaneRun
