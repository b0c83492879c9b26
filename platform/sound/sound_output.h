// SoundOutput: plays the engine's audio voices through OpenAL Soft, one per engine.
//
// It is a service (engine.service<SoundOutput>()) and runs at the end of each frame: every
// voice of the AudioSystem gets an OpenAL source playing its clip's procedural sound at the
// voice's volume (source volume x one-shot scale, 0 when muted, x masterVolume), pitch and
// loop flag, from the voice's time; when the voices' volumes add up to more than 1 (a busy
// moment: engine layers, squeal, crashes, music) all are scaled by the same share so that
// they add up to 1, so the mix never goes past full scale and nothing is lost to clipping; a voice
// whose time jumps (a restart, a seek) is moved there; a voice that is gone is stopped. Sources
// with a spatial blend of 0.5 or more sound from their object's position, the rest sit on the
// listener, which is the active camera. The model keeps the timing: sounds are made to the clip's
// length, so a voice and its source end together.
//
// Sounds are made once per clip and length and kept while scenes name their clip: after a
// scene switch the ones no scene object holds any more are freed. The music is the exception:
// it is long, so each voice of it streams, a few quarter-second pieces queued ahead on its
// source and topped up every frame (no thread, as in the browser); a jump in the voice's time
// queues again from there.
//
// open() picks the default output device, or a loopback device that mixes only when asked
// (tests). With no device the game runs silent: open() returns false and logs one line, and
// every frame does nothing. setPaused() holds all sound while the window has lost focus.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class AudioSystem;
class ClipStream;

enum class SoundDevice { Default, Loopback, Named };

class SoundOutput : public System {
  public:
    explicit SoundOutput(Engine& engine);
    ~SoundOutput() override;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Named opens the output device of that name (as OpenAL lists them).
    bool open(SoundDevice device = SoundDevice::Default, int sampleRate = 44100,
              const std::string& name = {});
    void close();
    bool isOpen() const;
    const std::string& deviceName() const { return deviceName_; }
    int sampleRate() const { return sampleRate_; }

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    float masterVolume = 1;

    // Loopback device only: mixes the next `frames` stereo frames (interleaved L, R).
    std::vector<float> mix(int frames);
    // OpenAL sources playing right now, clip sounds made so far (streamed ones too), and the
    // pieces of streamed sound queued on sources (for tests).
    size_t playingSources() const;
    size_t clipSounds() const { return buffers_.size() + streamMakers_.size(); }
    size_t queuedPieces() const;
    // A streamed piece: a quarter of a second, and how many are queued ahead.
    static constexpr float kPieceSeconds = 0.25f;
    static constexpr int kPiecesAhead = 8;
    // What the OpenAL source of a voice is doing (nothing when the voice has none).
    struct SourceState {
        bool playing = false;
        float offset = 0;  // seconds into the clip
        float gain = 0;
        float pitch = 0;
    };
    std::optional<SourceState> sourceOf(uint64_t voiceId) const;

    void frameEnd(Engine& engine) override;
    void sceneChanged(Engine& engine) override;

    struct Device;
    struct Stream;

    // What every voice's volume is multiplied by this frame: 1, or less so the sum is 1.
    static float mixShare(const AudioSystem& audio);

  private:
    struct Playing {
        unsigned source = 0;
        const void* clip = nullptr;
        float lastTime = 0;
        uint64_t frame = 0;
        std::unique_ptr<Stream> stream;  // for streamed clips
        Playing();
        Playing(Playing&&) noexcept;
        ~Playing();
    };
    unsigned bufferFor(const std::string& clip, float length);
    std::shared_ptr<ClipStream> streamMakerFor(const std::string& clip, float length);
    void detach(Playing& p);
    void topUp(Stream& s, unsigned source);
    void queueFrom(Stream& s, unsigned source, float seconds);
    void dropUnusedBuffers();
    unsigned acquireSource();
    void releaseSource(unsigned source);
    void updateListener(Engine& engine);

    Engine& engine_;
    std::unique_ptr<Device> device_;
    std::string deviceName_;
    int sampleRate_ = 44100;
    bool paused_ = false;
    uint64_t frame_ = 0;
    bool sceneSwitched_ = false;  // sounds only the old scene used go at the frame's end
    std::unordered_map<uint64_t, Playing> playing_;  // by voice id
    std::vector<unsigned> freeSources_;
    std::map<std::pair<std::string, int>, unsigned> buffers_;  // (clip, length in ms)
    std::map<std::pair<std::string, int>, std::shared_ptr<ClipStream>> streamMakers_;
};

}  // namespace engine
