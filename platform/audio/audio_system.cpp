/*
 * Tracks playing voices and keeps a bounded record of sound events. Sources add and remove voices
 * through the start and stop methods; frameStart then advances each voice, ends the finished ones
 * and removes temporary objects that are due. Events refer to path and clip texts in a
 * process-wide table whose strings are never freed, so the table is filled ahead at construction
 * and after a scene is built. Voices hold references to their sources, and these are checked
 * before use because a source can disappear first.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"

namespace engine {

const char* audioEventKindName(AudioEventKind k) {
    switch (k) {
        case AudioEventKind::Play:
            return "play";
        case AudioEventKind::OneShot:
            return "oneshot";
        case AudioEventKind::Stop:
            return "stop";
        case AudioEventKind::End:
            return "end";
    }
    return "?";
}

namespace {
float clampedPitch(float p) {
    return std::clamp(p, -3.f, 3.f);
}
}  // namespace

// A voice whose source is gone counts as silent. Volume and mute are read from the source at each
// call, so changes affect sounds already playing.
float AudioSystem::voiceVolume(const Voice& v) const {
    const AudioSource* s = v.source.get();
    if (!s || s->mute) return 0;
    return s->volume() * v.volumeScale;
}

namespace {

// Every text the record has named, each kept once for the whole process (records refer to
// them, so none is ever freed). A new text takes a string made ahead with room, and the index
// has room too, so that the first sound of an object inside a frame allocates nothing; the
// room is topped up when the audio system starts and after each scene is built.
struct AudioTexts {
    static constexpr size_t kTextRoom = 96, kSpares = 64;
    std::mutex guard;
    std::vector<std::unique_ptr<std::string>> kept;
    std::vector<std::unique_ptr<std::string>> spare;
    std::vector<const std::string*> sorted;  // by bytes, for lookup

    void topUp() {
        // The table is shared by all engines in the process, so both methods take the lock.
        std::lock_guard<std::mutex> lock(guard);
        while (spare.size() < kSpares) {
            spare.push_back(std::make_unique<std::string>());
            spare.back()->reserve(kTextRoom);
        }
        // Room is counted from the current size, so the next 64 new texts fit without either
        // vector reallocating.
        kept.reserve(kept.size() + kSpares);
        sorted.reserve(sorted.size() + kSpares);
    }
    const std::string& get(std::string_view text) {
        std::lock_guard<std::mutex> lock(guard);
        // The position found also serves as the insertion point below; it stays valid because
        // sorted is not changed in between.
        auto at = std::lower_bound(
            sorted.begin(), sorted.end(), text,
            [](const std::string* s, std::string_view t) { return std::string_view(*s) < t; });
        if (at != sorted.end() && **at == text) return **at;
        std::unique_ptr<std::string> made;
        // A text longer than the spare's capacity gets its own allocation and leaves the spare for
        // a shorter one.
        if (!spare.empty() && text.size() <= spare.back()->capacity()) {
            made = std::move(spare.back());
            spare.pop_back();
            made->assign(text);
        } else {
            made = std::make_unique<std::string>(text);
        }
        // The reference is taken before the pointer moves into kept. Moving a unique_ptr leaves
        // the string where it is, so the reference holds, even when the vectors grow later.
        const std::string& out = *made;
        kept.push_back(std::move(made));
        sorted.insert(at, &out);
        return out;
    }
};

AudioTexts& audioTexts() {
    static AudioTexts texts;
    return texts;
}

}  // namespace

const std::string& audioText(std::string_view text) {
    return audioTexts().get(text);
}

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
    events_.reserve(4096);  // the record grows in big steps, seldom inside a frame
    voices_.reserve(64);
    temporaries_.reserve(64);
    audioTexts().topUp();
    audioText({});
    audioText(AudioSource::kOneShotName);
}

void AudioSystem::record(AudioEventKind kind, const AudioSource& source, const AudioClip* clip,
                         float volume) {
    // The scratch string keeps its capacity between calls, so building a path seldom allocates.
    pathScratch_.clear();
    source.object().appendPath(pathScratch_);
    if (events_.size() >= kMaxEvents) {
        // The oldest tenth goes at once (cheap on average), in place: an event names its texts
        // by reference, so it is made again where it moves to rather than assigned.
        const size_t drop = kMaxEvents / 10;
        // With 10000 events, those at 1000 to 9999 are rebuilt at 0 to 8999, the last 1000 are
        // popped and the new event becomes number 9001. Going upwards matters: each slot is read
        // before it is overwritten.
        for (size_t i = 0; i + drop < events_.size(); ++i) {
            std::destroy_at(&events_[i]);
            std::construct_at(&events_[i], events_[i + drop]);
        }
        for (size_t i = 0; i < drop; ++i) events_.pop_back();
        droppedEvents_ += drop;
    }
    // The pitch is stored as set on the source, without the clamp that frameStart applies.
    events_.push_back({kind, engine_.time().realTime, engine_.time().time, audioText(pathScratch_),
                       audioText(clip ? std::string_view(clip->name) : std::string_view()), volume,
                       source.pitch});
}

// A source has at most one main voice, because startMain reuses it. The pointer leads into
// voices_, so it must not be kept across a call that adds or erases voices.
Voice* AudioSystem::mainVoice(const AudioSource& source) {
    for (Voice& v : voices_)
        if (!v.oneShot && v.source.get() == &source) return &v;
    return nullptr;
}

const Voice* AudioSystem::mainVoice(const AudioSource& source) const {
    // Casting away const is harmless here: the other overload only searches.
    return const_cast<AudioSystem*>(this)->mainVoice(source);
}

void AudioSystem::startMain(AudioSource& source) {
    // A restart reuses the voice and its id. The clip and loop flag are copied from the source
    // here, so changing them on the source reaches a playing voice only at the next play.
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
    // Recorded before the erase, which would invalidate the iterator that supplies the clip.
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
    // The recorded volume is limited to 1: a source at 0.5 with scale 3 gives 1.5 and is recorded
    // as 1, while the voice keeps its scale of 3.
    record(AudioEventKind::OneShot, source, clip.get(),
           std::clamp(source.volume() * scale, 0.f, 1.f));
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
    // Only the main clip leaves a Stop event; one-shots are cut off without one.
    if (hadMain) record(AudioEventKind::Stop, source, mainClip, source.volume());
}

void AudioSystem::addTemporary(SceneObject& object, double realSeconds) {
    // A negative duration counts as 0, making the object due at the next frameStart.
    temporaries_.push_back({object.ref(), engine_.time().realTime + std::max(0.0, realSeconds)});
}

void AudioSystem::frameStart(Engine& engine, float realDelta) {
    // Voices advance in real time at their pitch; the time scale never touches sound.
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        AudioSource* s = v.source.get();
        if (!s || !v.clip) {
            // The next voice slides into index i, so the loop continues without advancing; the
            // other erasures below work the same way.
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float len = v.clip->length;
        // A negative pitch advances at its magnitude: pitch -2 over 0.5 s moves the voice 1 s
        // forward. At pitch 0 the time stands still, so a clip with a positive length never ends.
        v.time += realDelta * std::fabs(clampedPitch(s->pitch));
        if (v.time >= len) {
            // The overshoot carries into the next round: with length 2.5, time 2.6 becomes 0.1. A
            // loop of length 0 ends instead, since fmod by zero gives NaN.
            if (v.loop && !v.oneShot && len > 0) {
                v.time = std::fmod(v.time, len);
            } else {
                // The End event needs the voice's clip, so it comes before the erase. One-shots
                // end unrecorded.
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
        // The object was removed by other means, so only the entry is left to drop.
        if (!t.object) {
            temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The small tolerance keeps rounding in the summed times from delaying the removal by a
        // frame.
        if (now + 1e-9 >= t.removeAt) {
            // An object already waiting for removal is not destroyed a second time.
            if (!t.object->removalPending()) engine.destroy(*t.object);
            temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void AudioSystem::componentRemoved(Component& component) {
    // Called with components of any type, so addresses are compared as Component pointers. Voices
    // whose source has already gone are dropped too, and no event is recorded.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                     return !v.source || static_cast<const Component*>(
                                                             v.source.get()) == &component;
                                 }),
                  voices_.end());
}

// The paths of the scene's sources are kept as texts now, so that their first sound in a
// frame builds none.
void AudioSystem::sceneBuilt(Engine& engine) {
    engine.forEachObject([&](SceneObject& o) {
        if (!o.getComponent<AudioSource>()) return;
        pathScratch_.clear();
        o.appendPath(pathScratch_);
        audioText(pathScratch_);
    });
    // The loop may have used up spares, so they are refilled after it.
    audioTexts().topUp();
}

void AudioSystem::sceneChanged(Engine&) {
    // Voices whose source survives the change play on; the rest are dropped without an event.
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.source; }),
        voices_.end());
}

}  // namespace engine
