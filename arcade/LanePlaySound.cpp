/*
 * The overloads differ only in how they pick the clip; all end in playOneShot on the tagged
 * source, which is looked up anew for each sound. An empty tag or nothing to play returns quietly.
 */
#include "arcade/LanePlaySound.h"

#include "arcade/LaneHelpers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"

namespace LaneRun {

void LanePlaySound::onStart() {
    if (playOnStart) PlaySound();
}

void LanePlaySound::PlaySound() {
    if (audioSourceTag.empty() || audioList.empty()) return;
    const int k = engine::randomIndex(static_cast<int>(audioList.size()));
    detail::taggedSource(engine(), audioSourceTag).playOneShot(audioList[static_cast<size_t>(k)]);
}

void LanePlaySound::PlaySound(int soundIndex) {
    // The index is looked at only once the list has entries.
    if (audioSourceTag.empty() || audioList.empty()) return;
    detail::taggedSource(engine(), audioSourceTag)
        .playOneShot(engine::need(audioList, soundIndex, "audioList"));
}

void LanePlaySound::PlaySound(const engine::AudioClipPtr& clip) {
    if (audioSourceTag.empty() || !clip) return;
    detail::taggedSource(engine(), audioSourceTag).playOneShot(clip);
}

}  // namespace LaneRun
