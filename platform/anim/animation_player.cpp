/*
 * Plays clips on an object: it advances the time of playing states, sends the events that time
 * passes and writes curve values to the tracks' targets. states_ is filled lazily from the clip
 * fields, so syncStates runs before it is searched. play() marks one state as playing and wakes
 * the player; onAnimate then advances the playing states, sends the collected events and only
 * afterwards poses. applyPose takes the quick way through bindings cached per clip and turns to
 * applyTrackSlow for what they cannot set. Events and poses can run steps that call back into the
 * player, so times are settled first.
 */
#include "platform/anim/animation_player.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/registry_builder.h"
#include "platform/core/scene_object.h"
#include "platform/core/scratch.h"

namespace engine {

namespace {

// Prepares, once the scene is built, the players that were not active then (their creation
// step comes later, in some frame).
class AnimationPreparation : public System {
  public:
    void sceneBuilt(Engine& e) override {
        for (const auto& root : e.roots()) {
            // Players that were already created come through here too; prepare() works out again
            // only what has changed for them.
            root->getComponentsInChildren(players_, true);
            for (AnimationPlayer* p : players_) p->prepare();
        }
        // Drops the raw pointers so that none is held between builds, while the vector keeps its
        // room.
        players_.clear();
    }

  private:
    std::vector<AnimationPlayer*> players_;
};

// The preparation takes part in the builds of the engine a player is loaded into (copies
// come from players it already knows).
void joinPreparation() {
    if (Engine* e = Session::current().engine()) e->service<AnimationPreparation>();
}

}  // namespace

AnimationPlayer::AnimationPlayer() {
    joinPreparation();
}

// Copies the clip fields alone. States, scratch and bindings start empty, so the copy begins
// stopped and holds no pointers into the source's subtree; its states come from its own first
// sync.
AnimationPlayer::AnimationPlayer(const AnimationPlayer& other)
    : Component(other),
      clip(other.clip),
      clips(other.clips),
      playAutomatically(other.playAutomatically) {}

void AnimationPlayer::onCreate() {
    prepare();
}

void AnimationPlayer::prepare() {
    syncStates();
    size_t events = 0, tracks = 0;
    for (const AnimationState& s : states_) {
        if (!s.clip) continue;
        events += s.clip->events.size();
        tracks = std::max(tracks, s.clip->tracks.size());
        // Called for its effect: the clip's tracks are looked up now instead of in the first frame
        // that poses it.
        bindingOf(*s.clip);
    }
    // A wrapping clip may pass its events twice in one advance.
    advance_.due.reserve(2 * events);
    // A state ends at most once per advance, so one slot per state is enough for both lists.
    advance_.ended.reserve(states_.size());
    advance_.finalPoses.reserve(states_.size());
    // Rotation edits are merged per target, so a pose never needs more of them than the clip has
    // tracks.
    eulers_.reserve(tracks);
}

void AnimationPlayer::syncStates() const {
    // Clips may be set straight into the fields; states follow them lazily.
    const AnimationClip* def = clip.get();
    // The cheap way out taken on nearly every call: only the number of clips and the address of
    // the default are compared.
    if (syncedClips_ == clips.size() && syncedDefault_ == def) return;
    auto ensure = [this](const AnimationClipPtr& c) {
        if (!c) return;
        // Matching is by clip, not by name, so a default that is also listed in clips gets a
        // single state. States are only ever appended here, which keeps the time and speed of the
        // existing ones.
        for (const AnimationState& s : states_)
            if (s.clip == c) return;
        AnimationState s;
        s.name = c->name;
        s.clip = c;
        states_.push_back(std::move(s));
    };
    ensure(clip);
    for (const AnimationClipPtr& c : clips) ensure(c);
    syncedClips_ = clips.size();
    syncedDefault_ = def;
}

// The first state with a name keeps it: adding a clip under a taken name does nothing. The same
// clip can be added under a second name, which gives it another state with its own time and speed.
void AnimationPlayer::addClip(AnimationClipPtr c, std::string name) {
    if (!c) return;
    // States for clips set straight into the fields must exist first, or the name check below
    // would miss them.
    syncStates();
    if (name.empty()) name = c->name;
    for (const AnimationState& s : states_)
        if (s.name == name) return;
    AnimationState s;
    s.name = name;
    s.clip = c;
    states_.push_back(std::move(s));
    if (std::find(clips.begin(), clips.end(), c) == clips.end()) clips.push_back(c);
    syncedClips_ = clips.size();
}

const AnimationPlayer::States& AnimationPlayer::states() const {
    syncStates();
    return states_;
}

// The pointer leads into states_, so a clip added later may move the storage and leave it
// dangling. Fetch it again after adding clips.
AnimationState* AnimationPlayer::state(std::string_view name) {
    syncStates();
    for (AnimationState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationState* AnimationPlayer::state(std::string_view name) const {
    return const_cast<AnimationPlayer*>(this)->state(name);
}

AnimationState* AnimationPlayer::defaultState() {
    syncStates();
    if (!clip) return nullptr;
    for (AnimationState& s : states_)
        if (s.clip == clip) return &s;
    return nullptr;
}

bool AnimationPlayer::play() {
    if (!clip) return false;
    AnimationState* s = defaultState();
    // Goes by the state's name, since addClip may have filed the clip under a name other than its
    // own.
    return s && play(s->name);
}

bool AnimationPlayer::play(std::string_view name) {
    AnimationState* target = state(name);
    if (!target) return false;
    if (!isActiveAndEnabled()) return false;  // a play asked while hidden is lost
    if (target->playing) return true;         // already playing: continue, no rewind
    for (AnimationState& s : states_) {
        if (&s == target || !s.playing) continue;
        s.playing = false;
        // Rewound as well as stopped, so sample() no longer poses this state.
        s.time = 0;
    }
    target->time = 0;
    target->playing = true;
    // Makes the first advance include its starting time, so that an event at 0 is not passed over.
    target->fresh = true;
    wakeAnimation();
    return true;
}

void AnimationPlayer::stop() {
    syncStates();
    for (AnimationState& s : states_) {
        s.playing = false;
        s.fresh = false;
        s.time = 0;
    }
}

void AnimationPlayer::stop(std::string_view name) {
    if (AnimationState* s = state(name)) {
        s->playing = false;
        s->fresh = false;
        s->time = 0;
    }
}

bool AnimationPlayer::isPlaying() const {
    syncStates();
    return std::any_of(states_.begin(), states_.end(),
                       [](const AnimationState& s) { return s.playing; });
}

bool AnimationPlayer::isPlaying(std::string_view name) const {
    const AnimationState* s = state(name);
    return s && s->playing;
}

void AnimationPlayer::onShow() {
    if (playAutomatically && clip) play();
}

// Stopping before resting matters for the next show: a state still marked as playing would make
// play() continue from the old time instead of starting at 0.
void AnimationPlayer::onHide() {
    stop();
    restAnimation();
}

void AnimationPlayer::sample() {
    syncStates();
    for (AnimationState& s : states_) {
        if (!s.clip || (!s.playing && s.time == 0)) continue;
        // Only the pose is clamped, the state keeps its time: a time of 7 set on a clip of length
        // 4 shows the pose at 4 and still reads as 7.
        applyPose(*s.clip, std::clamp(s.time, 0.f, s.length()));
        s.sampled = true;
    }
}

void AnimationPlayer::onAnimate(float dt) {
    if (const Animator* a = animator(); a && !a->enabled()) return;
    syncStates();

    // Taken for the whole advance, because the events sent below may lead back into this method
    // while the lists are still being walked.
    Scratch<AdvanceScratch> scratch(advance_, advancing_);
    auto& due = scratch->due;
    auto& ended = scratch->ended;
    auto& finalPoses = scratch->finalPoses;
    scratch->clear();

    // Events in (from, to], or [from, to] right after a start or a wrap.
    auto collect = [&](const AnimationClipPtr& c, float from, float to, bool inclusive) {
        // Events are stored as clip and index and sent only after every state has advanced, so a
        // handler cannot disturb the times being worked out here.
        for (size_t i = 0; i < c->events.size(); ++i) {
            const float te = c->events[i].time;
            if ((inclusive ? te >= from : te > from) && te <= to) due.push_back({c, i});
        }
    };

    for (size_t i = 0; i < states_.size(); ++i) {
        AnimationState& s = states_[i];
        if (!s.playing || !s.clip) continue;
        s.sampled = false;
        const float len = s.length();
        float prev = s.time;
        float cur = prev + dt * s.speed;
        bool inclusive = s.fresh;
        // Cleared before the events run, so a start made by a handler sets it anew and keeps its
        // inclusive first advance for the next frame.
        s.fresh = false;
        if (s.speed < 0) {
            // Playing backwards: no events, stop at the start.
            if (cur <= 0) {
                cur = 0;
                if (!s.clip->loop) ended.push_back(i);
            }
            s.time = cur;
            continue;
        }
        // Each lap collects up to the end, then goes on from 0 inclusively. With length 2, time
        // 1.5 and a step of 1, cur is 2.5: events in (1.5, 2] are collected, cur becomes 0.5, then
        // those in [0, 0.5]. A length of 0 must not come in here, as subtracting it would never
        // bring cur down; such a clip ends below instead.
        if (s.clip->loop && len > 0) {
            int wraps = 0;
            // Strictly greater: landing exactly on the end stays there for this frame, and the
            // next advance wraps.
            while (cur > len && wraps < 1000) {
                collect(s.clip, prev, len, inclusive);
                cur -= len;
                prev = 0;
                inclusive = true;
                ++wraps;
            }
            // Bounds the work of a huge step. With length 1 and cur 1500.5, 1000 laps leave 500.5
            // and fmod gives 0.5; the laps skipped this way collect no events.
            if (cur > len) cur = std::fmod(cur, len);
            collect(s.clip, prev, cur, inclusive);
            s.time = cur;
        } else if (cur >= len) {
            // Collects up to len, not cur, so an event timed beyond the clip's length does not
            // fire.
            collect(s.clip, prev, len, inclusive);
            s.time = len;
            ended.push_back(i);
        } else {
            collect(s.clip, prev, cur, inclusive);
            s.time = cur;
        }
    }

    // A clip that reached its end shows its last pose, stops and rewinds.
    for (size_t i : ended) {
        AnimationState& s = states_[i];
        // The time is saved before the rewind below: len for a clip that ran forwards, 0 for one
        // that ran backwards.
        finalPoses.emplace_back(s.clip, s.time);
        // Stopped before the events are sent, so a handler that plays the same clip again starts
        // it afresh; were it still marked as playing, play() would merely return true.
        s.playing = false;
        s.time = 0;
    }

    for (const DueEvent& d : due) {
        if (!object().activeInHierarchy()) break;  // an event hid the object: the rest is moot
        const AnimationEvent& e = d.clip->events[d.event];
        engine().sendMessage(object(), e.function, e.parameter);
    }

    // Last poses go first, so a clip that is still playing, or that an event has just started,
    // wins where both drive the same property.
    for (auto& [c, t] : finalPoses) applyPose(*c, t);
    // Set when a state was posed. The flags are scanned once more after the loop, because a step
    // run by a pose may have started a state the loop had already passed.
    bool playing = false;
    for (AnimationState& s : states_)
        if (s.playing && s.clip) {
            applyPose(*s.clip, s.time);
            playing = true;
        }
    // Nothing left to advance: out of the animation phase until a clip plays.
    if (!playing && std::none_of(states_.begin(), states_.end(),
                                 [](const AnimationState& s) { return s.playing; }))
        restAnimation();
}

// A broken track would otherwise log on every frame. At most 64 messages are remembered; beyond
// that, a new one is logged each time it comes up.
void AnimationPlayer::warnOnce(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    if (warned_.size() < 64) warned_.push_back(what);
    log::warning("animation on '" + object().path() + "': " + what);
}

namespace {

// "head.rest": what comes before the first dot and after it (empty without a dot).
std::pair<std::string_view, std::string_view> splitAtDot(std::string_view s) {
    // Splitting twice takes a property apart: "UiRect.anchoredPosition.y" gives "UiRect" and
    // "anchoredPosition.y", then "anchoredPosition" and "y". The results are views, so the text
    // passed in must outlive them.
    const size_t dot = s.find('.');
    return {s.substr(0, dot),
            dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1)};
}

// Returns -1 for any other text, the empty one included. Callers that set positions, scales or
// rotations must also refuse 3, since those have three parts.
int axisIndex(std::string_view part) {
    if (part == "x" || part == "r") return 0;
    if (part == "y" || part == "g") return 1;
    if (part == "z" || part == "b") return 2;
    if (part == "w" || part == "a") return 3;
    return -1;
}

// Sets one real (or one part of a vector or colour) field of a component by its registry entry.
bool setComponentValue(Component& c, std::string_view fieldName, std::string_view part, float value,
                       std::string& error) {
    const TypeInfo* info = c.type();
    const FieldInfo* f = info ? info->field(fieldName) : nullptr;
    if (!f) {
        error = "no field '" + std::string(fieldName) + "'";
        return false;
    }
    // Real fields and parts of vectors and colours are set directly (the common case, every
    // frame); anything else goes through the field's reader.
    if (f->setReal) {
        if (f->setReal(c, part.empty() ? -1 : axisIndex(part), value)) return true;
        if (!part.empty()) {
            error = "no part '" + std::string(part) + "' in field '" + std::string(fieldName) + "'";
            return false;
        }
    }
    json j;
    if (part.empty()) {
        j = value;
    } else {
        const int idx = axisIndex(part);
        // Writes the whole field out, changes one slot and reads it back, so the other parts keep
        // their values: part "y" of [3, 5] set to 8 is read back as [3, 8].
        j = f->write(c);
        if (idx < 0 || !j.is_array() || static_cast<size_t>(idx) >= j.size()) {
            error = "no part '" + std::string(part) + "' in field '" + std::string(fieldName) + "'";
            return false;
        }
        j[static_cast<size_t>(idx)] = value;
    }
    LoadContext ctx;
    ctx.file = "<animation>";
    ctx.field = std::string(fieldName);
    f->read(c, j, ctx);
    // Reader errors gather in the context; the first becomes the text that applyTrackSlow logs.
    if (!ctx.ok()) {
        error = ctx.errors.front();
        return false;
    }
    return true;
}

}  // namespace

// Looks everything up again on each call and is the one that warns when a track leads nowhere. Its
// tests must stay in step with bindingOf, or a track would set different things depending on the
// path taken.
void AnimationPlayer::applyTrackSlow(const AnimationTrack& t, float v, EulerEdits& eulers) {
    SceneObject* target = t.path.empty() ? &object() : object().find(t.path);
    if (!target) {
        warnOnce("no object at path '" + t.path + "'");
        return;
    }
    const auto [head, rest] = splitAtDot(t.property);

    if (head == "active" && rest.empty()) {
        const bool on = v >= 0.5f;
        // Acts on a change alone; a curve that stays at 1 would otherwise ask for the same show
        // every frame.
        if (target->activeSelf() != on) target->setActive(on);
        return;
    }
    if ((head == "position" || head == "scale" || head == "rotation") && axisIndex(rest) >= 0 &&
        axisIndex(rest) < 3) {
        const int i = axisIndex(rest);
        if (head == "position") {
            Vec3 p = target->localPosition();
            p[i] = v;
            target->setLocalPosition(p);
        } else if (head == "scale") {
            Vec3 s = target->localScale();
            s[i] = v;
            target->setLocalScale(s);
        } else {
            // Angles are gathered per object and written together at the end of applyPose: tracks
            // for "rotation.x" and "rotation.z" share one edit, with y left unset.
            auto it = std::find_if(eulers.begin(), eulers.end(),
                                   [&](const EulerEdit& e) { return e.target == target; });
            if (it == eulers.end()) {
                eulers.push_back({target, {false, false, false}, {0, 0, 0}});
                it = eulers.end() - 1;
            }
            it->set[i] = true;
            it->value[i] = v;
        }
        return;
    }
    // "Type.field" or "Type.field.part".
    if (rest.empty()) {
        warnOnce("unknown property '" + t.property + "'");
        return;
    }
    Component* comp = target->getComponent(head);
    if (!comp) {
        warnOnce("'" + target->path() + "' has no " + std::string(head) + " for '" + t.property +
                 "'");
        return;
    }
    const auto [field, part] = splitAtDot(rest);
    if (field == "enabled" && part.empty()) {
        const bool on = v >= 0.5f;
        if (comp->enabled() != on) comp->setEnabled(on);
        return;
    }
    std::string error;
    if (!setComponentValue(*comp, field, part, v, error))
        warnOnce("property '" + t.property + "': " + error);
}

const Animator* AnimationPlayer::animator() {
    const uint64_t now = object().subtreeStamp();
    // A missing Animator is remembered too, as null, so a player without one does not search again
    // until its subtree changes.
    if (bindings_.animatorVersion != now) {
        bindings_.animatorVersion = now;
        bindings_.animator = object().getComponent<Animator>();
    }
    return bindings_.animator;
}

// The same reading of a track as applyTrackSlow, kept: only what it would set directly.
const AnimationPlayer::ClipBinding& AnimationPlayer::bindingOf(const AnimationClip& c) {
    const uint64_t now = object().subtreeStamp();
    ClipBinding* found = nullptr;
    for (auto& b : bindings_.clips)
        if (b->clip == &c) found = b.get();
    if (!found) {
        found = bindings_.clips.emplace_back(std::make_unique<ClipBinding>()).get();
        found->clip = &c;
    }
    // A changed subtree or a different number of tracks forces a new reading. Changing the path or
    // property of an existing track alters neither, so its binding stays.
    if (found->version == now && found->trackCount == c.tracks.size()) return *found;
    ClipBinding& made = *found;
    made.version = now;
    made.trackCount = c.tracks.size();
    made.tracks.clear();
    made.tracks.reserve(c.tracks.size());
    using Kind = TrackBinding::Kind;
    for (const AnimationTrack& t : c.tracks) {
        // Starts out as Slow, and each early continue that sets no kind leaves it so. Such tracks
        // reach applyTrackSlow, which sets them the long way or warns.
        TrackBinding& b = made.tracks.emplace_back();
        b.target = t.path.empty() ? &object() : object().find(t.path);
        if (!b.target) continue;
        const auto [head, rest] = splitAtDot(t.property);
        if (head == "active" && rest.empty()) {
            b.kind = Kind::Active;
            continue;
        }
        if ((head == "position" || head == "scale" || head == "rotation") && axisIndex(rest) >= 0 &&
            axisIndex(rest) < 3) {
            b.axis = axisIndex(rest);
            b.kind = head == "position" ? Kind::Position
                     : head == "scale"  ? Kind::Scale
                                        : Kind::Rotation;
            continue;
        }
        if (rest.empty()) continue;
        b.component = b.target->getComponent(head);
        if (!b.component) continue;
        const auto [field, part] = splitAtDot(rest);
        if (field == "enabled" && part.empty()) {
            b.kind = Kind::Enabled;
            continue;
        }
        const TypeInfo* info = b.component->type();
        b.field = info ? info->field(field) : nullptr;
        if (!b.field || !b.field->setReal || (!part.empty() && axisIndex(part) < 0)) continue;
        b.axis = part.empty() ? -1 : axisIndex(part);
        b.kind = Kind::Field;
    }
    return made;
}

void AnimationPlayer::applyPose(const AnimationClip& c, float time) {
    Scratch<EulerEdits> kept(eulers_, posing_);
    EulerEdits& eulers = *kept;
    eulers.clear();

    const ClipBinding& bound = bindingOf(c);
    // Taken before any track is applied, to be compared after each show or hide.
    const uint64_t scene = engine().structureVersion();
    bool fresh = true;  // the bindings still describe the scene
    using Kind = TrackBinding::Kind;
    for (size_t k = 0; k < c.tracks.size(); ++k) {
        const AnimationTrack& t = c.tracks[k];
        const float v = t.curve.evaluate(time);
        // Once fresh is false the bindings are not read at all, since their targets may no longer
        // match the scene.
        if (!fresh || bound.tracks[k].kind == Kind::Slow) {
            applyTrackSlow(t, v, eulers);
            continue;
        }
        const TrackBinding b = bound.tracks[k];  // a copy: a step run below may work it out again
        switch (b.kind) {
            case Kind::Active: {
                const bool on = v >= 0.5f;
                if (b.target->activeSelf() != on) b.target->setActive(on);
                break;
            }
            case Kind::Position: {
                Vec3 p = b.target->localPosition();
                p[b.axis] = v;
                b.target->setLocalPosition(p);
                break;
            }
            case Kind::Scale: {
                Vec3 sc = b.target->localScale();
                sc[b.axis] = v;
                b.target->setLocalScale(sc);
                break;
            }
            case Kind::Rotation: {
                auto it = std::find_if(eulers.begin(), eulers.end(),
                                       [&](const EulerEdit& e) { return e.target == b.target; });
                if (it == eulers.end()) {
                    eulers.push_back({b.target, {false, false, false}, {0, 0, 0}});
                    it = eulers.end() - 1;
                }
                it->set[b.axis] = true;
                it->value[b.axis] = v;
                break;
            }
            case Kind::Enabled: {
                const bool on = v >= 0.5f;
                if (b.component->enabled() != on) b.component->setEnabled(on);
                break;
            }
            case Kind::Field:
                // A refusal goes to the slow path, which can still set the value through the
                // field's reader.
                if (!b.field->setReal(*b.component, b.axis, v)) applyTrackSlow(t, v, eulers);
                break;
            case Kind::Slow:
                break;
        }
        // A show or hide may run steps that change the scene: the rest is found afresh.
        if ((b.kind == Kind::Active || b.kind == Kind::Enabled) &&
            engine().structureVersion() != scene)
            fresh = false;
    }

    for (const EulerEdit& e : eulers) {
        // Read back only the angles the tracks keep (a spin about y reads x and z alone).
        const unsigned kept = (e.set[0] ? 0u : 1u) | (e.set[1] ? 0u : 2u) | (e.set[2] ? 0u : 4u);
        Vec3 angles = math::eulerFromQuatParts(e.target->localRotation(), kept);
        for (int i = 0; i < 3; ++i)
            if (e.set[i]) angles[i] = e.value[i];
        e.target->setLocalEulerAngles(angles);
    }
}

}  // namespace engine
