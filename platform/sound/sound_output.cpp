#include "platform/sound/sound_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/sound/al_ext.h"
#include "platform/sound/procedural_sounds.h"

namespace engine {

namespace {
constexpr float kNearDistance = 10;  // metres
}  // namespace

struct SoundOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCDEVICEPAUSESOFT pause = nullptr;
    LPALCDEVICERESUMESOFT resume = nullptr;

    void makeCurrent() const { alcMakeContextCurrent(context); }
    ~Device() {
        if (context) {
            if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

// A voice's streamed sound: its source's queue of pieces and where in the clip they lie.
struct SoundOutput::Stream {
    std::shared_ptr<ClipStream> maker;
    ALuint buffers[kPiecesAhead] = {};
    std::vector<ALuint> spare;  // buffers not queued
    // Samples in each queued piece, in the order queued (a ring: no allocation per frame).
    size_t lengths[kPiecesAhead] = {};
    int first = 0, queued = 0;
    size_t start = 0;  // clip sample where the piece playing starts
    size_t next = 0;   // clip sample where the next piece to queue starts
    bool loop = true;
    bool ended = false;  // a clip that does not loop is queued to its end
    std::vector<int16_t> piece;

    explicit Stream(std::shared_ptr<ClipStream> m) : maker(std::move(m)) {
        alGenBuffers(kPiecesAhead, buffers);
        spare.assign(std::begin(buffers), std::end(buffers));
        piece.resize(static_cast<size_t>(std::lround(kPieceSeconds * maker->sampleRate())));
    }
    ~Stream() { alDeleteBuffers(kPiecesAhead, buffers); }  // once no source holds them
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Seconds into the clip of what the source plays now.
    float at(ALuint source) const {
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        size_t pos = start + static_cast<size_t>(std::max(0, offset));
        pos = loop ? pos % maker->size() : std::min(pos, maker->size());
        return static_cast<float>(static_cast<double>(pos) / maker->sampleRate());
    }
};

SoundOutput::Playing::Playing() = default;
SoundOutput::Playing::Playing(Playing&&) noexcept = default;
SoundOutput::Playing::~Playing() = default;

namespace {

// The sound libraries print their own complaints while probing for a device; the game says
// it once, in its own log, so their stderr is silenced for the duration of the probe.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }

  private:
    int saved_ = -1;
};

// Our frame is left-handed (z forward), OpenAL's is right-handed.
void alVector(ALenum param, const Vec3& v) {
    alListener3f(param, v.x, v.y, -v.z);
}

}  // namespace

SoundOutput::SoundOutput(Engine& engine) : engine_(engine) {}

SoundOutput::~SoundOutput() {
    close();
}

bool SoundOutput::isOpen() const {
    return device_ != nullptr;
}

bool SoundOutput::open(SoundDevice kind, int sampleRate, const std::string& name) {
    close();
    sampleRate_ = sampleRate;
    auto d = std::make_unique<Device>();
    // The game uses no effects, so its voices have no auxiliary sends: the library keeps room
    // for every voice it may mix, and without sends that is 0.8 MB smaller.
    if (kind == SoundDevice::Loopback) {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        d->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback && d->renderSamples) d->device = openLoopback(nullptr);
        if (d->device) {
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                    ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,
                                    sampleRate,
                                    ALC_OUTPUT_LIMITER_SOFT,
                                    ALC_TRUE,
                                    ALC_MAX_AUXILIARY_SENDS,
                                    0,
                                    0};
            d->context = alcCreateContext(d->device, attrs);
        }
        d->loopback = true;
    } else {
        if (!std::getenv("ALSOFT_LOGLEVEL")) setenv("ALSOFT_LOGLEVEL", "0", 0);
        QuietStderr quiet;
        d->device = alcOpenDevice(kind == SoundDevice::Named ? name.c_str() : nullptr);
        const ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, ALC_MAX_AUXILIARY_SENDS, 0, 0};
        if (d->device) d->context = alcCreateContext(d->device, attrs);
    }
    if (!d->device || !d->context) {
        log::info(kind == SoundDevice::Loopback ? "sound: no loopback mixer; running silent"
                                                : "sound: no audio device; the game runs silent");
        return false;
    }
    if (alcIsExtensionPresent(d->device, "ALC_SOFT_pause_device")) {
        d->pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
            alcGetProcAddress(d->device, "alcDevicePauseSOFT"));
        d->resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(d->device, "alcDeviceResumeSOFT"));
    }
    const ALCchar* opened = alcGetString(d->device, ALC_DEVICE_SPECIFIER);
    deviceName_ = opened ? opened : "";
    d->makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device_ = std::move(d);
    return true;
}

void SoundOutput::close() {
    if (!device_) return;
    device_->makeCurrent();
    for (auto& [id, p] : playing_) {
        detach(p);
        alDeleteSources(1, &p.source);
    }
    playing_.clear();
    streamMakers_.clear();
    for (unsigned s : freeSources_) alDeleteSources(1, &s);
    freeSources_.clear();
    for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b);
    buffers_.clear();
    device_.reset();
    deviceName_.clear();
}

void SoundOutput::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!device_) return;
    device_->makeCurrent();
    // A loopback device mixes whenever asked, paused or not: hold its sources instead.
    if (device_->pause && device_->resume && !device_->loopback) {
        (paused ? device_->pause : device_->resume)(device_->device);
        return;
    }
    for (auto& [id, p] : playing_) {
        ALint state = 0;
        alGetSourcei(p.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING)
            alSourcePause(p.source);
        else if (!paused && (state == AL_PAUSED || state == AL_INITIAL))
            alSourcePlay(p.source);
    }
}

std::vector<float> SoundOutput::mix(int frames) {
    std::vector<float> out;
    if (!device_ || !device_->loopback || frames <= 0) return out;
    out.resize(size_t(frames) * 2);
    device_->makeCurrent();
    device_->renderSamples(device_->device, out.data(), frames);
    return out;
}

size_t SoundOutput::playingSources() const {
    if (!device_) return 0;
    device_->makeCurrent();
    size_t n = 0;
    for (const auto& [id, p] : playing_) {
        ALint state = 0;
        alGetSourcei(p.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++n;
    }
    return n;
}

std::optional<SoundOutput::SourceState> SoundOutput::sourceOf(uint64_t voiceId) const {
    auto it = playing_.find(voiceId);
    if (!device_ || it == playing_.end()) return std::nullopt;
    device_->makeCurrent();
    SourceState s;
    ALint state = 0;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    s.playing = state == AL_PLAYING;
    if (it->second.stream)
        s.offset = it->second.stream->at(it->second.source);
    else
        alGetSourcef(it->second.source, AL_SEC_OFFSET, &s.offset);
    alGetSourcef(it->second.source, AL_GAIN, &s.gain);
    alGetSourcef(it->second.source, AL_PITCH, &s.pitch);
    return s;
}

unsigned SoundOutput::bufferFor(const std::string& clip, float length) {
    const int ms = static_cast<int>(std::lround(std::max(0.01f, length) * 1000));
    auto key = std::make_pair(clip, ms);
    if (auto it = buffers_.find(key); it != buffers_.end()) return it->second;
    const Pcm16 pcm = synthesizeClipPcm16(clip, ms / 1000.f, sampleRate_);
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), sampleRate_);
    buffers_.emplace(std::move(key), b);
    return b;
}

size_t SoundOutput::queuedPieces() const {
    if (!device_) return 0;
    device_->makeCurrent();
    size_t n = 0;
    for (const auto& [id, p] : playing_) {
        ALint queued = 0;
        alGetSourcei(p.source, AL_BUFFERS_QUEUED, &queued);
        if (p.stream) n += static_cast<size_t>(std::max(0, queued));
    }
    return n;
}

std::shared_ptr<ClipStream> SoundOutput::streamMakerFor(const std::string& clip, float length) {
    const int ms = static_cast<int>(std::lround(std::max(0.01f, length) * 1000));
    auto key = std::make_pair(clip, ms);
    if (auto it = streamMakers_.find(key); it != streamMakers_.end()) return it->second;
    auto maker = std::make_shared<ClipStream>(clip, ms / 1000.f, sampleRate_);
    streamMakers_.emplace(std::move(key), maker);
    return maker;
}

// The source lets go of its sound; a stream's pieces go with it.
void SoundOutput::detach(Playing& p) {
    alSourceStop(p.source);
    alSourcei(p.source, AL_BUFFER, 0);
    p.stream.reset();
}

// Pieces played are taken off the queue, and the queue is filled again from where it ends.
void SoundOutput::topUp(Stream& s, unsigned source) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && s.queued > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        s.start += s.lengths[s.first];
        if (s.loop) s.start %= s.maker->size();
        s.first = (s.first + 1) % kPiecesAhead;
        --s.queued;
        s.spare.push_back(b);
    }
    while (!s.spare.empty() && !s.ended) {
        const size_t n = s.maker->render(s.next, s.piece, s.loop);
        if (n < s.piece.size()) s.ended = true;  // only a clip that does not loop runs short
        if (n == 0) break;
        const ALuint b = s.spare.back();
        s.spare.pop_back();
        alBufferData(b, AL_FORMAT_MONO16, s.piece.data(), static_cast<ALsizei>(n * sizeof(int16_t)),
                     s.maker->sampleRate());
        alSourceQueueBuffers(source, 1, &b);
        s.lengths[(s.first + s.queued) % kPiecesAhead] = n;
        ++s.queued;
    }
}

// The source is emptied and queued afresh from `seconds` into the clip; it waits, unplayed.
void SoundOutput::queueFrom(Stream& s, unsigned source, float seconds) {
    alSourceRewind(source);
    alSourcei(source, AL_BUFFER, 0);
    s.spare.assign(std::begin(s.buffers), std::end(s.buffers));
    s.first = s.queued = 0;
    const size_t total = s.maker->size();
    const auto pos = static_cast<size_t>(
        std::lround(std::max(0.0, static_cast<double>(seconds)) * s.maker->sampleRate()));
    s.start = s.next = s.loop ? pos % total : std::min(pos, total);
    s.ended = false;
    topUp(s, source);
}

unsigned SoundOutput::acquireSource() {
    if (!freeSources_.empty()) {
        const unsigned s = freeSources_.back();
        freeSources_.pop_back();
        return s;
    }
    ALuint s = 0;
    alGenSources(1, &s);
    return s;
}

void SoundOutput::releaseSource(unsigned s) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    freeSources_.push_back(s);
}

void SoundOutput::updateListener(Engine& engine) {
    const Camera* cam = Camera::active(engine);
    if (!cam) return;
    const SceneObject& o = cam->object();
    alVector(AL_POSITION, o.position());
    const Vec3 f = o.forward(), u = o.up();
    const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

float SoundOutput::mixShare(const AudioSystem& audio) {
    // Every clip peaks at 1 or less and a voice's pan and distance only take loudness away, so
    // gains that add up to 1 or less can never sum past full scale, whatever lines up.
    float total = 0;
    for (const Voice& v : audio.voices())
        if (v.source && v.clip) total += audio.voiceVolume(v);
    return total > 1 ? 1 / total : 1.f;
}

void SoundOutput::frameEnd(Engine& engine) {
    if (!device_) return;
    ++frame_;
    device_->makeCurrent();
    alListenerf(AL_GAIN, std::clamp(masterVolume, 0.f, 1.f));
    updateListener(engine);
    const AudioSystem* audio = engine.findService<AudioSystem>();
    const float realDelta = engine.time().unscaledDeltaTime;
    if (audio) {
        const float share = mixShare(*audio);
        for (const Voice& v : audio->voices()) {
            const AudioSource* src = v.source.get();
            if (!src || !v.clip) continue;
            const float pitch = std::fabs(std::clamp(src->pitch, -3.f, 3.f));
            auto [it, added] = playing_.try_emplace(v.id);
            Playing& p = it->second;
            bool seek = false;
            if (added || p.clip != v.clip.get()) {
                if (!p.source)
                    p.source = acquireSource();
                else
                    detach(p);
                if (streamsInPieces(v.clip->name))
                    p.stream =
                        std::make_unique<Stream>(streamMakerFor(v.clip->name, v.clip->length));
                else
                    alSourcei(p.source, AL_BUFFER,
                              static_cast<ALint>(bufferFor(v.clip->name, v.clip->length)));
                p.clip = v.clip.get();
                seek = true;
            } else {
                // The model's clock is the truth; follow it when it jumps (restart, seek).
                float expected = p.lastTime + realDelta * pitch;
                if (v.loop && v.clip->length > 0) expected = std::fmod(expected, v.clip->length);
                seek = std::fabs(expected - v.time) > 0.15f &&
                       std::fabs(std::fabs(expected - v.time) - v.clip->length) > 0.15f;
            }
            const Vec3 pos = src->object().position();
            const bool spatial = src->spatialBlend >= 0.5f;
            alSourcei(p.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
            if (spatial)
                alSource3f(p.source, AL_POSITION, pos.x, pos.y, -pos.z);
            else
                alSource3f(p.source, AL_POSITION, 0, 0, 0);
            // Full loudness out to a chase camera's distance, fading beyond it.
            alSourcef(p.source, AL_REFERENCE_DISTANCE, spatial ? kNearDistance : 1.f);
            // The player's volumes: the music's for the music, the sounds' for the rest.
            alSourcef(p.source, AL_GAIN,
                      audio->voiceVolume(v) * share *
                          (p.stream ? audio->musicVolume : audio->effectsVolume));
            // A stream loops by queueing the clip's start after its end, not by the source.
            alSourcei(p.source, AL_LOOPING, v.loop && !p.stream ? AL_TRUE : AL_FALSE);
            alSourcef(p.source, AL_PITCH, std::max(pitch, 0.01f));
            Stream* stream = p.stream.get();
            if (stream) {
                if (v.loop && !stream->loop) stream->ended = false;
                stream->loop = v.loop;
                topUp(*stream, p.source);
            }
            ALint state = 0;
            alGetSourcei(p.source, AL_SOURCE_STATE, &state);
            // A stream that ran dry (a frame longer than its queue) starts again where the voice
            // is.
            if (stream && state == AL_STOPPED && !stream->ended) seek = true;
            auto moveTo = [&](float t) {
                if (stream)
                    queueFrom(*stream, p.source, t);
                else
                    alSourcef(p.source, AL_SEC_OFFSET, t);
            };
            const bool canStart =
                !paused_ || (device_->pause && device_->resume && !device_->loopback);
            if (pitch < 1e-3f) {
                // Pitch 0 holds the voice where it is.
                if (state == AL_PLAYING) alSourcePause(p.source);
            } else if (state == AL_PLAYING) {
                // Play on a playing source would rewind it, so a jump only moves the offset; a
                // stream is queued again from there and played on.
                if (seek) {
                    moveTo(std::max(0.f, v.time));
                    if (stream) alSourcePlay(p.source);
                }
            } else if (state == AL_INITIAL || state == AL_PAUSED || seek) {
                // A stopped source that the model still holds ran out a moment early: left alone.
                // A stream waiting to start is queued again only once the voice has moved on.
                if (seek || (state == AL_INITIAL &&
                             (!stream || std::fabs(stream->at(p.source) - v.time) > 0.15f)))
                    moveTo(std::max(0.f, v.time));
                if (canStart) alSourcePlay(p.source);
            }
            p.lastTime = v.time;
            p.frame = frame_;
        }
    }
    // Voices that are gone: their sources stop.
    for (auto it = playing_.begin(); it != playing_.end();) {
        if (it->second.frame != frame_) {
            detach(it->second);
            releaseSource(it->second.source);
            it = playing_.erase(it);
        } else {
            ++it;
        }
    }
    if (sceneSwitched_) {
        sceneSwitched_ = false;
        dropUnusedBuffers();
    }
}

void SoundOutput::sceneChanged(Engine&) {
    sceneSwitched_ = true;
}

void SoundOutput::dropUnusedBuffers() {
    // Sounds made for clips that the new scene names too are kept (a level reloaded, the
    // menus' click); the rest go, unless a source still holds them.
    std::set<ALint> attached;
    for (const auto& [id, p] : playing_) {
        ALint b = 0;
        alGetSourcei(p.source, AL_BUFFER, &b);
        attached.insert(b);
    }
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (attached.count(static_cast<ALint>(it->second)) ||
            AudioLibrary::current().inUse(it->first.first)) {
            ++it;
            continue;
        }
        alDeleteBuffers(1, &it->second);
        it = buffers_.erase(it);
    }
    for (auto it = streamMakers_.begin(); it != streamMakers_.end();) {
        if (it->second.use_count() > 1 || AudioLibrary::current().inUse(it->first.first))
            ++it;
        else
            it = streamMakers_.erase(it);
    }
}

}  // namespace engine
