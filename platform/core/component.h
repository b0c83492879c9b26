// Components: the behaviours attached to scene objects.
//
// A component overrides the hooks it needs; the engine calls them by its rules:
//   onCreate        once, when its object is first active in the hierarchy (even if disabled)
//   onShow          each time it becomes enabled and active (after onCreate the first time)
//   onStart         once, before its first step of any kind, while enabled and active
//   onFrame         every frame (update phase)          } only while enabled
//   onLateFrame     every frame after animation          } and active in the
//   onPhysicsStep   every fixed physics step (0.02 s)    } hierarchy
//   onHide          when it stops being enabled and active
//   onRemove        when it is removed (after onHide), or with its scene
//   onTriggerEnter / onTriggerExit / onCollisionStart   physics contacts (disabled ones too)
// Fields that scenes set are public members, registered in the type registry with the
// operations that can be called by name (messages, buttons, animation events, delayed calls).
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/arg.h"
#include "platform/core/handle.h"
#include "platform/core/recycler.h"
#include "platform/core/routine.h"

namespace engine {

class Engine;
class SceneObject;
struct TypeInfo;
class Collider;    // platform/physics
struct Collision;  // platform/physics

class Component {
  public:
    virtual ~Component();

    SceneObject& object() const { return *object_; }
    Engine& engine() const;
    // Ref to this component, typed as the caller needs (Ref<Garage> r = ref<Garage>()).
    template <class T = Component>
    Ref<T> ref() {
        return Ref<T>(static_cast<T*>(this), life_);
    }
    const TypeInfo* type() const { return type_; }
    std::string_view typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool removalPending() const { return removalPending_; }
    bool removed() const { return removed_; }  // its removal was carried out
    bool started() const { return started_; }

    // Lifecycle hooks; see the table above.
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onStart() {}
    virtual void onFrame() { unusedHooks_ |= kFrameHook; }
    virtual void onLateFrame() { unusedHooks_ |= kLateHook; }
    virtual void onPhysicsStep() { unusedHooks_ |= kPhysicsHook; }
    virtual void onHide() {}
    virtual void onRemove() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionStart(const Collision& /*collision*/) {}
    // For engine modules (animation players): runs in the animation phase with the scaled dt.
    virtual void onAnimate(float /*dt*/) { unusedHooks_ |= kAnimateHook; }
    // A module with nothing to advance (an animation player with no clip playing) rests: it
    // leaves the animation phase at the end of the frame and costs nothing there until it
    // wakes, which puts it back in its place in the phase's order, in time for the phase it
    // would have taken part in had it never left (this one, when it wakes from a step of it
    // that runs before its own).
    void restAnimation();
    void wakeAnimation();

    // Timed routines, owned by this component.
    RoutineHandle startRoutine(Routine routine);
    RoutineHandle startRoutine(std::string_view name);
    RoutineHandle startRoutine(std::string_view name, const Arg& arg);
    RoutineHandle startAsync(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    bool isRunning(RoutineHandle handle) const;

    // Delayed calls of an operation by name, in scaled seconds.
    void invoke(std::string_view operation, double seconds);
    void cancelInvoke(std::string_view operation);
    void cancelInvoke();
    bool isInvoking(std::string_view operation) const;

    // The step hooks, as bits: a component is on a step list only if its class may override
    // that hook (TypeInfo::stepHooks).
    static constexpr unsigned kFrameHook = 1, kLateHook = 2, kPhysicsHook = 4, kAnimateHook = 8;
    static constexpr unsigned kAllStepHooks = 15;

    // Short forms used everywhere in game code.
    template <class T>
    T* getComponent() const;
    float deltaTime() const;
    double time() const;

    // Storage of removed components is reused for new ones (copies): see recycler.h.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static void* operator new(std::size_t bytes, std::align_val_t align) {
        return ::operator new(bytes, align);
    }
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }

  protected:
    Component() = default;
    // Copies of templates copy the fields; identity and run state start afresh.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

  private:
    friend class Engine;
    friend class SceneObject;
    void refreshLive();

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    LifeToken life_ = makeLifeToken();
    bool enabled_ = true;
    bool created_ = false;
    bool shown_ = false;  // onShow ran without a matching onHide
    bool started_ = false;
    bool startQueued_ = false;
    bool removalPending_ = false;
    bool removed_ = false;
    bool live_ = false;            // started, enabled, active and not removed: gets step hooks
    bool animationRests_ = false;  // restAnimation() without wakeAnimation() since
    bool offAnimation_ = false;    // taken off the animation phase's list while resting
    unsigned unusedHooks_ = 0;
    uint64_t stepOrder_ = 0;  // its place in the step lists (they keep attach order)
    std::vector<uint64_t, recycle::Allocator<uint64_t>> routines_;  // a copy's comes recycled
};

}  // namespace engine

#include "platform/core/scene_object.h"

namespace engine {
template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

// One object's component of type T, found again only when the engine's structure version
// (Engine::structureVersion) has moved or the object is another one: for code that needs it
// every frame. Every way a component comes or goes moves that version, so the result is the
// one getComponent would give.
template <class T>
class KeptComponent {
  public:
    T* of(const SceneObject& object, uint64_t structureVersion) {
        if (&object != object_ || structureVersion != version_) {
            object_ = &object;
            version_ = structureVersion;
            found_ = object.getComponent<T>();
        }
        return found_;
    }

  private:
    const SceneObject* object_ = nullptr;
    uint64_t version_ = ~uint64_t(0);
    T* found_ = nullptr;
};
}  // namespace engine
