/*
 * Starts, stops and queries sounds on behalf of a scene object. The source holds only settings;
 * what is playing lives as voices in the AudioSystem, which finds them by the source's address.
 * Playing needs an active source and a clip, and hiding or removing the source ends all its
 * voices.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace engine {

// Only settings are copied. Voices belong to the original, so the copy has nothing playing until
// it is played itself.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      pitch(other.pitch),
      loop(other.loop),
      playOnStart(other.playOnStart),
      mute(other.mute),
      spatialBlend(other.spatialBlend),
      volume_(other.volume_) {}

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.f, 1.f);
}

void AudioSource::play() {
    if (!isActiveAndEnabled() || !clip) return;
    engine().service<AudioSystem>().startMain(*this);
}

void AudioSource::stop() {
    engine().service<AudioSystem>().stopMain(*this, true);
}

bool AudioSource::isPlaying() const {
    // Without an audio system nothing can be playing, so the answer is false.
    const AudioSystem* s = engine().findService<AudioSystem>();
    return s && s->mainVoice(*this);
}

float AudioSource::time() const {
    const AudioSystem* s = engine().findService<AudioSystem>();
    const Voice* v = s ? s->mainVoice(*this) : nullptr;
    return v ? v->time : 0.f;
}

void AudioSource::setTime(float t) {
    AudioSystem* s = engine().findService<AudioSystem>();
    // Only a live main voice can be moved; otherwise the call does nothing. The limit is the
    // length of the voice's own clip, which may differ from the source's clip if that was changed
    // since play.
    if (Voice* v = s ? s->mainVoice(*this) : nullptr)
        v->time = std::clamp(t, 0.f, v->clip ? v->clip->length : 0.f);
}

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!isActiveAndEnabled() || !c) return;
    engine().service<AudioSystem>().startOneShot(*this, c, volumeScale);
}

SceneObject* AudioSource::playAtPoint(Engine& engine, const AudioClipPtr& c, Vec3 position,
                                      float volume) {
    if (!c) return nullptr;
    SceneObject& o = engine.createObject(std::string(kOneShotName));
    o.setPosition(position);
    AudioSource& s = o.addComponent<AudioSource>();
    s.clip = c;
    // Turned off so that a later onShow cannot restart the clip and record a second play.
    s.playOnStart = false;
    s.spatialBlend = 1;
    // Set before play, because the play event records the volume at that moment.
    s.setVolume(volume);
    s.play();
    engine.service<AudioSystem>().addTemporary(o, c->length);
    return &o;
}

void AudioSource::onShow() {
    if (playOnStart && clip) play();
}

void AudioSource::onHide() {
    if (AudioSystem* s = engine().findService<AudioSystem>()) s->stopAll(*this);
}

// Repeating this after onHide is harmless: with no voices left, stopAll records nothing.
void AudioSource::onRemove() {
    if (AudioSystem* s = engine().findService<AudioSystem>()) s->stopAll(*this);
}

}  // namespace engine
