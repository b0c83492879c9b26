/*
 * Holds one volume, currentState, and lets SetSound carry it to the store, the button image and
 * the audio source. onCreate loads it first and ToggleSound flips it, both ending in SetSound.
 */
#include "arcade/LaneToggleSound.h"

#include "arcade/LaneHelpers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"

namespace LaneRun {

void LaneToggleSound::findSoundObject() {
    if (soundObject || soundObjectTag.empty()) return;
    if (engine::SceneObject* o = engine().findWithTag(soundObjectTag)) soundObject = o->ref();
}

void LaneToggleSound::onCreate() {
    findSoundObject();
    // Used when no volume is stored yet: the source's present volume, or the field's value without
    // a source.
    const float fallback =
        soundObject
            ? detail::componentOf<engine::AudioSource>(*soundObject, "audio source").volume()
            : currentState;
    currentState = engine::PrefsStore::GetFloat(soundStoreKey, fallback);
    SetSound();
}

void LaneToggleSound::SetSound() {
    // Looks again, so a source that was not there in onCreate can still be picked up.
    findSoundObject();
    engine::PrefsStore::SetFloat(soundStoreKey, currentState);
    auto& image = detail::componentOf<engine::Image>(object(), "image");
    const engine::Color m = image.materialColor();
    image.color = engine::Color(m.r, m.g, m.b, currentState == 1 ? 1.f : 0.5f);
    if (soundObject)
        detail::componentOf<engine::AudioSource>(*soundObject, "audio source")
            .setVolume(currentState);
}

void LaneToggleSound::ToggleSound() {
    // Swaps 1 and 0; a volume of 0.25 would become 0.75 and then 0.25 again.
    currentState = 1 - currentState;
    SetSound();
}

void LaneToggleSound::StartSound() {
    if (soundObject) detail::componentOf<engine::AudioSource>(*soundObject, "audio source").play();
}

}  // namespace LaneRun
