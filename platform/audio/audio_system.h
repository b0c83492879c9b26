// AudioSystem: the live voices and the record of every sound event, one per engine.
//
// Sources talk to it; it advances voices by the real frame time at the start of each frame,
// ends non-looping voices at their clip's end, and removes the temporary objects of
// playAtPoint when their clip is over. A mixing backend reads voices() each frame; tests and
// the scenario runner read events().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

namespace engine {

class AudioSource;

enum class AudioEventKind { Play, OneShot, Stop, End };
const char* audioEventKindName(AudioEventKind k);

// The texts refer to strings kept once per process for every path and clip name ever
// recorded, so recording a sound builds no string and an event stays readable after its
// object, clip or engine is gone.
// The one copy kept per process of a text the record names (object paths, clip names).
const std::string& audioText(std::string_view text);

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    double realTime = 0;
    double time = 0;                // scaled
    const std::string& objectPath;  // as it was when the sound was recorded
    const std::string& clip;        // its name; empty without a clip
    float volume = 1;               // the voice's volume (source volume x one-shot scale)
    float pitch = 1;
};

struct Voice {
    uint64_t id = 0;
    Ref<AudioSource> source;
    AudioClipPtr clip;
    float volumeScale = 1;  // one-shots: the scale given; main voice: 1
    float time = 0;         // seconds into the clip
    bool oneShot = false;
    bool loop = false;
};

class AudioSystem : public System {
  public:
    explicit AudioSystem(Engine& engine);

    // The latest kMaxEvents events; the oldest are dropped beyond that, and counted.
    static constexpr size_t kMaxEvents = 10000;
    const std::vector<AudioEvent>& events() const { return events_; }
    uint64_t droppedEvents() const { return droppedEvents_; }
    void clearEvents() {
        events_.clear();
        droppedEvents_ = 0;
    }
    const std::vector<Voice>& voices() const { return voices_; }
    // The voice's current loudness: source volume x scale, 0 when muted.
    float voiceVolume(const Voice& v) const;
    // The player's volumes, 0..1, that an output multiplies into the music (the long
    // streamed loops) and into every other sound. They scale within a sound that is on: a
    // switched-off sound stays off at any volume.
    float musicVolume = 1;
    float effectsVolume = 1;

    // Used by AudioSource.
    void startMain(AudioSource& source);
    void stopMain(AudioSource& source, bool record);
    void startOneShot(AudioSource& source, const AudioClipPtr& clip, float scale);
    void stopAll(AudioSource& source);
    Voice* mainVoice(const AudioSource& source);
    const Voice* mainVoice(const AudioSource& source) const;
    void addTemporary(SceneObject& object, double realSeconds);

    void frameStart(Engine& engine, float realDelta) override;
    void componentRemoved(Component& component) override;
    void sceneChanged(Engine& engine) override;
    void sceneBuilt(Engine& engine) override;

  private:
    void record(AudioEventKind kind, const AudioSource& source, const AudioClip* clip,
                float volume);

    struct Temporary {
        Ref<SceneObject> object;
        double removeAt;  // real time
    };
    Engine& engine_;
    std::vector<AudioEvent> events_;
    uint64_t droppedEvents_ = 0;
    std::vector<Voice> voices_;
    std::vector<Temporary> temporaries_;
    std::string pathScratch_;
    uint64_t nextVoice_ = 1;
};

}  // namespace engine
