// AnimationPlayer: plays animation clips on its object, one state per clip.
//
// - clips: the clips it can play, by their names; `clip` is the default (added to the states
//   too). With playAutomatically the default clip starts each time the player is shown.
// - play() / play(name): stops the other states and starts the named one at 0, unless it is
//   already playing (then it just continues). False when there is no such clip, or when the
//   player is not active and enabled (a play asked while hidden is lost).
// - The animation phase advances playing states by the scaled dt times their speed; a
//   non-looping clip that reaches its end shows its last pose, stops and rewinds to 0; a
//   looping one wraps. stop() stops and rewinds every state; stop(name) that one.
// - Events fire when playback passes their time te (previous < te <= current; an event at 0
//   fires on the first advance after a start), several per frame in time order. Each is sent
//   as a message to the player's object (every component that has the operation runs it; no
//   receiver is an error line). After the events, the poses of the playing states are applied.
// - state(name) gives a state's time and speed to read and set; setting the time jumps there
//   (no events between); sample() applies at once the poses of the playing states and of
//   any stopped state whose time was set away from 0.
// - While an Animator on the same object is disabled, the player holds its pose (no advance).
// - A player with nothing playing rests: it costs nothing in the animation phase until play()
//   starts a clip (start clips with play(), not by setting a state's `playing` flag).
// - Its states, the bindings of every clip's tracks and the room of a frame's advance are made
//   when the scene is built (the creation step of an active player; for one inactive then,
//   once the scene is built) or when the copy is made, so showing a player and playing its
//   clips allocates nothing in a frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/component.h"

namespace engine {

class Animator;
struct FieldInfo;

struct AnimationState {
    std::string name;
    AnimationClipPtr clip;
    float time = 0;
    float speed = 1;
    bool playing = false;
    bool fresh = false;    // started and not advanced yet (events at 0 are due)
    bool sampled = false;  // sample() applied this state's pose since the last advance
    float length() const { return clip ? clip->length : 0.f; }
};

class AnimationPlayer : public Component {
  public:
    AnimationClipPtr clip;                // the default clip
    std::vector<AnimationClipPtr> clips;  // every clip it can play
    bool playAutomatically = true;

    AnimationPlayer();
    AnimationPlayer(const AnimationPlayer& other);

    bool play();
    bool play(std::string_view name);
    void stop();
    void stop(std::string_view name);
    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;
    AnimationState* state(std::string_view name);
    const AnimationState* state(std::string_view name) const;
    AnimationState* defaultState();
    // A copy's states and scratch come recycled (players copied in play allocate nothing).
    using States = std::vector<AnimationState, recycle::Allocator<AnimationState>>;
    const States& states() const;
    void addClip(AnimationClipPtr clip, std::string name = {});
    void sample();

    void onCreate() override;
    void onShow() override;
    void onAnimate(float dt) override;
    // Makes the states, the clips' bindings and the scratch room ahead of the frames that use
    // them (the creation step and the scene's build call it; calling it again is cheap).
    void prepare();

    // Used by Animator-driven and runner code: apply one clip's pose at a time.
    void applyPose(const AnimationClip& clip, float time);

    // Scene-visible operation forms ("Play" with a clip name; an empty name plays the default).
    void playDefault() { play(); }
    void playNamed(std::string name) { name.empty() ? play() : play(name); }
    void stopAll() { stop(); }

    void onHide() override;

  private:
    void syncStates() const;
    void warnOnce(const std::string& what);
    std::vector<std::string> warned_;
    mutable States states_;
    mutable size_t syncedClips_ = 0;
    mutable const AnimationClip* syncedDefault_ = nullptr;

    // Scratch of a frame's advance and of applying a pose, kept so that a steady frame
    // allocates nothing; a nested call (from a step that an event or a pose runs) uses its own.
    struct DueEvent {
        AnimationClipPtr clip;  // keeps the event alive while it runs
        size_t event;
    };
    struct EulerEdit {
        SceneObject* target;
        bool set[3];
        float value[3];
    };
    template <class T>
    using Kept = std::vector<T, recycle::Allocator<T>>;
    using EulerEdits = Kept<EulerEdit>;
    struct AdvanceScratch {
        Kept<DueEvent> due;
        Kept<size_t> ended;
        Kept<std::pair<AnimationClipPtr, float>> finalPoses;
        void clear() {
            due.clear();
            ended.clear();
            finalPoses.clear();
        }
    };
    AdvanceScratch advance_;
    EulerEdits eulers_;

    // What each track of a clip sets, worked out once and kept until the structure of the
    // player's own subtree changes (SceneObject::subtreeStamp: components, children, names),
    // so a scene that copies and removes objects elsewhere every frame does not make every
    // player look its tracks up again. A copy of the player starts without it.
    struct TrackBinding {
        enum class Kind : unsigned char { Slow, Active, Position, Scale, Rotation, Enabled, Field };
        Kind kind = Kind::Slow;
        int axis = -1;  // of position, scale or rotation; a field's part (-1: the whole)
        SceneObject* target = nullptr;
        Component* component = nullptr;
        const FieldInfo* field = nullptr;
    };
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        size_t trackCount = 0;
        uint64_t version = ~uint64_t(0);
        // Worked out again in place, so the room stays; all of it comes recycled.
        std::vector<TrackBinding, recycle::Allocator<TrackBinding>> tracks;
        static void* operator new(std::size_t bytes) { return recycle::allocate(bytes); }
        static void operator delete(void* block, std::size_t bytes) noexcept {
            recycle::release(block, bytes);
        }
    };
    struct Bindings {
        Bindings() = default;
        Bindings(const Bindings&) {}
        Bindings& operator=(const Bindings&) { return *this; }
        // One per clip posed, never moved.
        std::vector<std::unique_ptr<ClipBinding>, recycle::Allocator<std::unique_ptr<ClipBinding>>>
            clips;
        uint64_t animatorVersion = ~uint64_t(0);
        const Animator* animator = nullptr;
    };
    Bindings bindings_;
    const Animator* animator();
    const ClipBinding& bindingOf(const AnimationClip& clip);
    void applyTrackSlow(const AnimationTrack& t, float v, EulerEdits& eulers);
    bool advancing_ = false;
    bool posing_ = false;
};

}  // namespace engine
