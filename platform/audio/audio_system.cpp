#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"

namespace engine {

const char* audioEventKindName(AudioEventKind k) {
    switch (k) {
        case AudioEventKind::Play: return "play";
        case AudioEventKind::OneShot: return "oneshot";
        case AudioEventKind::Stop: return "stop";
        case AudioEventKind::End: return "end";
    }
    return "?";
}

namespace {
float clampedPitch(float p) { return std::clamp(p, -3.f, 3.f); }
}  // namespace

float AudioSystem::voiceVolume(const Voice& v) const {
    const AudioSource* s = v.source.get();
    if (!s || s->mute) return 0;
    return s->volume() * v.volumeScale;
}

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The one kept copy of `text`. Elements of a node-based set never move, so the references
// the record holds stay valid for the whole process.
const std::string& interned(std::string_view text) {
    static std::mutex guard;
    static std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
    std::lock_guard<std::mutex> lock(guard);
    auto it = texts.find(text);
    if (it == texts.end()) it = texts.emplace(text).first;
    return *it;
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
    events_.reserve(4096);  // the record grows in big steps, seldom inside a frame
}

void AudioSystem::record(AudioEventKind kind, const AudioSource& source, const AudioClip* clip, float volume) {
    pathScratch_.clear();
    source.object().appendPath(pathScratch_);
    events_.push_back({kind, engine_.time().realTime, engine_.time().time, interned(pathScratch_),
                       interned(clip ? std::string_view(clip->name) : std::string_view()), volume,
                       source.pitch});
}

Voice* AudioSystem::mainVoice(const AudioSource& source) {
    for (Voice& v : voices_)
        if (!v.oneShot && v.source.get() == &source) return &v;
    return nullptr;
}

const Voice* AudioSystem::mainVoice(const AudioSource& source) const {
    return const_cast<AudioSystem*>(this)->mainVoice(source);
}

void AudioSystem::startMain(AudioSource& source) {
    if (Voice* v = mainVoice(source)) {
        v->clip = source.clip;
        v->time = 0;
        v->loop = source.loop;
    } else {
        Voice nv;
        nv.id = nextVoice_++;
        nv.source = source.ref<AudioSource>();
        nv.clip = source.clip;
        nv.loop = source.loop;
        voices_.push_back(std::move(nv));
    }
    record(AudioEventKind::Play, source, source.clip.get(), source.volume());
}

void AudioSystem::stopMain(AudioSource& source, bool recordIt) {
    auto it = std::find_if(voices_.begin(), voices_.end(),
                           [&](const Voice& v) { return !v.oneShot && v.source.get() == &source; });
    if (it == voices_.end()) return;
    if (recordIt) record(AudioEventKind::Stop, source, it->clip.get(), source.volume());
    voices_.erase(it);
}

void AudioSystem::startOneShot(AudioSource& source, const AudioClipPtr& clip, float scale) {
    Voice v;
    v.id = nextVoice_++;
    v.source = source.ref<AudioSource>();
    v.clip = clip;
    v.volumeScale = scale;
    v.oneShot = true;
    voices_.push_back(std::move(v));
    record(AudioEventKind::OneShot, source, clip.get(), std::clamp(source.volume() * scale, 0.f, 1.f));
}

void AudioSystem::stopAll(AudioSource& source) {
    bool hadMain = false;
    const AudioClip* mainClip = nullptr;
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                     if (v.source.get() != &source) return false;
                                     if (!v.oneShot) {
                                         hadMain = true;
                                         mainClip = v.clip.get();
                                     }
                                     return true;
                                 }),
                  voices_.end());
    if (hadMain) record(AudioEventKind::Stop, source, mainClip, source.volume());
}

void AudioSystem::addTemporary(SceneObject& object, double realSeconds) {
    temporaries_.push_back({object.ref(), engine_.time().realTime + std::max(0.0, realSeconds)});
}

void AudioSystem::frameStart(Engine& engine, float realDelta) {
    // Voices advance in real time at their pitch; the time scale never touches sound.
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        AudioSource* s = v.source.get();
        if (!s || !v.clip) {
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float len = v.clip->length;
        v.time += realDelta * std::fabs(clampedPitch(s->pitch));
        if (v.time >= len) {
            if (v.loop && !v.oneShot && len > 0) {
                v.time = std::fmod(v.time, len);
            } else {
                if (!v.oneShot) record(AudioEventKind::End, *s, v.clip.get(), s->volume());
                voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    const double now = engine.time().realTime;
    for (size_t i = 0; i < temporaries_.size();) {
        Temporary& t = temporaries_[i];
        if (!t.object) {
            temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (now + 1e-9 >= t.removeAt) {
            if (!t.object->removalPending()) engine.destroy(*t.object);
            temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void AudioSystem::componentRemoved(Component& component) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                     return !v.source || static_cast<const Component*>(v.source.get()) == &component;
                                 }),
                  voices_.end());
}

void AudioSystem::sceneChanged(Engine&) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.source; }),
                  voices_.end());
}

}  // namespace engine
