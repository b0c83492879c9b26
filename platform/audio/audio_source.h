// AudioSource: plays clips from a scene object.
//
// - volume is clamped to 0..1; pitch defaults to 1 (kept within -3..3). Playback advances in
//   real time (the time scale never slows sound), at the pitch's rate.
// - play() starts the main clip from 0 (restarting it if it plays); stop() stops it; a
//   non-looping clip stops at its end. isPlaying() and time() are about the main clip only.
// - playOneShot(clip, k) starts an independent voice at volume*k and the current pitch; it
//   overlaps the main clip and earlier one-shots and never shows in isPlaying().
// - A disabled source, or one on a hidden object, is silent and ignores play; disabling or
//   hiding stops everything it plays. playOnStart plays the main clip each time it is shown.
// - playAtPoint makes a temporary object with a source at a position; it is removed once the
//   clip's length has passed in real time.
// Every play, one-shot and stop is recorded by the AudioSystem (audio_system.h).
#pragma once

#include <memory>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

class Engine;
class SceneObject;

class AudioSource : public Component {
  public:
    // The name of the object playAtPoint makes for its sound.
    static constexpr std::string_view kOneShotName = "One shot audio";
    AudioClipPtr clip;
    float pitch = 1;
    bool loop = false;
    bool playOnStart = true;
    bool mute = false;
    float spatialBlend = 0;  // 0: 2-D, 1: 3-D at the object's position

    AudioSource() = default;
    AudioSource(const AudioSource& other);

    float volume() const { return volume_; }
    void setVolume(float v);

    void play();
    void stop();
    bool isPlaying() const;
    float time() const;  // seconds into the main clip
    void setTime(float t);
    void playOneShot(const AudioClipPtr& clip, float volumeScale = 1);
    // Plays `clip` at `position` on a temporary object; returns that object (nullptr without
    // a clip).
    static SceneObject* playAtPoint(Engine& engine, const AudioClipPtr& clip, Vec3 position,
                                    float volume = 1);

    void onShow() override;
    void onHide() override;
    void onRemove() override;

  private:
    float volume_ = 1;
};

}  // namespace engine
