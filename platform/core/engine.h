// The engine: owns the live scene and runs frames.
//
// frame(realDelta) is the only thing that advances time. Its order is written once, in the
// comment above Engine::frame in engine.cpp.
//
// Scenes come from the build list (name -> source, in build-index order). A load asked in a
// frame takes effect at the start of the next one; the last request of a frame wins. Objects
// marked to survive loads are kept. Tests build scenes in code with buildScene(), which runs
// the creation and on-enable steps of the whole scene before any start-up, as a load does.
//
// Engine modules (physics, input, UI, animation, audio) are services: one instance per
// engine, made on first use; a service that is also a System takes part in the frame phases.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/arg.h"
#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/routine_table.h"
#include "platform/core/scene_object.h"
#include "platform/core/session.h"

namespace engine {

// A small number per C++ type, handed out at the type's first use: the engine keeps services
// and kept find lists in tables indexed by it, so a per-frame lookup is one load instead of a
// walk that compares type names.
namespace type_slot {
size_t next();
template <class T>
size_t of() {
    static const size_t slot = next();
    return slot;
}
}  // namespace type_slot

struct TimeState {
    double time = 0;       // scaled seconds since start, at frame start
    double fixedTime = 0;  // time of the last physics step
    double realTime = 0;   // real seconds since start (sum of real frame deltas)
    float deltaTime = 0;   // scaled frame time, capped (= fixedDeltaTime inside a step)
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maxDeltaTime = 1.f / 3.f;
    float timeScale = 1;
    uint64_t frameCount = 0;
    uint64_t physicsStepCount = 0;
    bool inPhysicsStep = false;
};

// A phase hook for engine modules. All hooks have empty defaults.
class System {
  public:
    virtual ~System() = default;
    virtual void frameStart(Engine&, float /*realDelta*/) {}  // input sampling
    virtual void beforePhysicsStep(Engine&) {}                // push set poses to bodies
    virtual void physicsStep(Engine&, float /*h*/) {}         // simulate, deliver contacts
    virtual void pointerEvents(Engine&) {}                    // UI events, start of update
    virtual void frameSteps(Engine&) {}  // update, before the components' per-frame steps
    virtual void animate(Engine&, float /*dt*/) {}
    virtual void frameEnd(Engine&) {}  // after removals: render, audio
    virtual void objectRemoved(SceneObject&) {}
    virtual void componentRemoved(Component&) {}
    virtual void sceneChanged(Engine&) {}  // the old scene is gone, the new one not built yet
    virtual void sceneBuilt(Engine&) {}    // the new scene is built and its creation steps ran
};

using SceneSource = std::function<bool(Engine&, std::string& error)>;

struct BuildEntry {
    std::string name;
    SceneSource source;
};

class Engine {
  public:
    // Runs in `session` (the current one by default), which must outlive it.
    explicit Engine(Session& session = Session::current());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Session& session() const { return session_; }

    // --- Frames and time ---
    void frame(double realDelta);
    void runFrames(int count, double realDelta);
    // Runs frames of realDelta until `seconds` of real time have passed.
    void runFor(double seconds, double realDelta);
    const TimeState& time() const { return time_; }
    void setTimeScale(float scale);  // negatives ignored, at most 100
    float timeScale() const { return time_.timeScale; }
    // Which phase is running (for tests and diagnostics).
    enum class Phase { Idle, SceneSwitch, Start, Physics, Update, Animation, Late, Removal, End };
    Phase phase() const { return phase_; }

    // --- Objects ---
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Deep copy of a template with its children, components and fields. References inside
    // the template point at the copy; outside ones are kept. With no pose given the copy
    // takes the template's world pose. An active copy runs its creation steps inside this call.
    // More than budget::kCopiesPerFrame copies in one frame: SceneError (the step ends); so
    // does a copy that a copy check refuses (below), before anything is copied.
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& instantiate(const SceneObject& original, const Vec3& position,
                             const Quat& rotation, SceneObject* parent = nullptr);
    // A live budget of a module (the particles its emitters keep): called with the template
    // before each copy; throws SceneError when what the copy brings would pass the budget.
    void addCopyCheck(std::function<void(const SceneObject&)> check) {
        copyChecks_.push_back(std::move(check));
    }
    // Removal at the end of the frame (or of the frame the delay falls due in).
    void destroy(SceneObject& object, double delay = 0);
    void destroy(Component& component, double delay = 0);
    void keepAcrossLoads(SceneObject& root);

    const ObjectList& roots() const { return roots_; }
    SceneObject* find(std::string_view name) const;  // first active object with this name
    // An absolute path from a root ("Canvas/Panel/Text"), inactive objects included.
    SceneObject* findPath(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent() const;  // first on an active object, scene order
    template <class T>
    std::vector<T*> findComponents() const;
    template <class T>
    void findComponents(std::vector<T*>& out) const;  // into `out`, reusing its room
    // The same list, kept until the scene's structure changes (structureVersion): for readers
    // that look every frame, such as the renderer and the interface.
    template <class T>
    const std::vector<T*>& liveComponents() const;
    // findAllWithTag(), kept the same way.
    const std::vector<SceneObject*>& liveWithTag(std::string_view tag) const;
    // For changes the engine does not see itself (an object's tag).
    void noteStructureChange() { ++structureVersion_; }
    // Pose watches (SceneObject::watchPose) have readers, each with its own place in the list
    // of hits. takePoseWatchHits gives a reader the objects whose pose was set since its last
    // call while they, or an object below them, were watched, oldest first, into `out`
    // (cleared first); false when it fell so far behind that the oldest were dropped: the
    // reader must then take every object it watches as moved.
    size_t addPoseWatchReader();
    bool takePoseWatchHits(size_t reader, std::vector<Ref<SceneObject>>& out);
    // Visits every object, depth-first in scene order (inactive included).
    template <class F>
    void forEachObject(F&& fn) const {
        for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i], fn);
    }
    // Visits the active objects only, depth-first in scene order. The children of an
    // inactive object are inactive too, so its subtree is skipped; `fn` returns true to stop.
    template <class F>
    void forEachActiveObject(F&& fn) const {
        for (size_t i = 0; i < roots_.size(); ++i)
            if (walkActive(*roots_[i], fn)) return;
    }
    size_t liveObjectCount() const;
    // Bumps whenever the set of objects or components a find could return may have changed
    // (creation, copies, removals, show and hide, reparenting, scene switches): a per-frame
    // reader keeps its find results until it moves.
    uint64_t structureVersion() const { return structureVersion_; }

    // --- Calls by name ---
    // Every component of an active target that has the operation runs it; false (and an
    // error line) when none has it.
    bool sendMessage(SceneObject& target, std::string_view name, const Arg& arg = {});
    // Calls an operation on one component, as a wired button does.
    bool call(Component& target, std::string_view name, const Arg& arg = {});
    bool invoke(const Binding& binding);

    // --- Scenes ---
    void setBuildList(std::vector<BuildEntry> list);
    const std::vector<BuildEntry>& buildList() const { return buildList_; }
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Replaces the current scene at once (start of a run, tests): no frame needed. False when
    // the name is unknown or its source failed (the scene is then empty).
    bool loadSceneNow(std::string_view name);
    // Builds a scene in code as a load would (creation + on-enable of all, then start-ups
    // queued), replacing the current one.
    void buildScene(std::string name, const std::function<void(Engine&)>& build,
                    int buildIndex = -1);
    const std::string& sceneName() const { return sceneName_; }
    int sceneIndex() const { return sceneIndex_; }
    bool loadPending() const { return pendingLoad_.has_value(); }
    // Counts scene switches (tests assert "loaded once").
    uint64_t sceneLoads() const { return sceneLoads_; }
    // Every switch: (scaled time, real time, scene name).
    struct SceneLoadRecord {
        double time;
        double realTime;
        std::string name;
    };
    // The latest kMaxLoadRecords switches; the oldest are dropped beyond that (a game left
    // running would otherwise grow the record for ever): switch i of all made is
    // loadHistory()[i - droppedLoadRecords()].
    static constexpr size_t kMaxLoadRecords = 10000;
    const std::vector<SceneLoadRecord>& loadHistory() const { return loadHistory_; }
    uint64_t droppedLoadRecords() const { return droppedLoadRecords_; }

    // --- Services ---
    template <class T>
    T& service();
    template <class T>
    T* findService() const;

    // --- Counters for soak tests and benchmarks ---
    size_t pendingRoutineCount() const { return routines_.size(); }
    uint64_t objectsMade() const { return objectsMade_; }  // created or copied, ever
    size_t pendingDelayedCallCount() const;

  private:
    // Used by Component, SceneObject and the routine machinery only.
    friend class Component;
    friend class SceneObject;
    friend void detail::scheduleWait(RoutineState* state, WaitRequest request);
    void recycleName(std::string& name);  // a freed object's name, for the next copy's
    void poseWatchHit(SceneObject& object);
    std::vector<Ref<SceneObject>> poseWatchHits_;  // from hit number poseWatchBase_ on
    uint64_t poseWatchBase_ = 0;
    std::vector<uint64_t> poseWatchReaders_;  // the next hit number each reader takes
    RoutineHandle startRoutineFor(Component& owner, Routine routine, std::string_view name,
                                  bool async);
    void stopRoutine(Component& owner, RoutineHandle handle);
    void stopRoutinesNamed(Component& owner, std::string_view name);
    void stopAllRoutines(Component& owner, bool includeAsync);
    bool isRoutineRunning(RoutineHandle handle) const;
    void scheduleWait(RoutineState& state, WaitRequest request);
    void addDelayedCall(Component& owner, std::string_view name, double seconds);
    void cancelDelayedCalls(Component& owner, std::optional<std::string_view> name);
    bool hasDelayedCall(const Component& owner, std::string_view name) const;
    void attachComponent(SceneObject& object, std::unique_ptr<Component> component);
    void objectActivationChanged(SceneObject& root, bool nowActive);
    void componentEnabledChanged(Component& component, bool enabled);
    void reparented(SceneObject& object, SceneObject* oldParent);

    // The routine scheduler's timers (engine_routines.cpp).
    struct TimerEntry;
    struct TimerOrder {
        bool operator()(const TimerEntry& a, const TimerEntry& b) const;
    };
    using TimerQueue = std::priority_queue<TimerEntry, std::vector<TimerEntry>, TimerOrder>;
    static TimerQueue* newTimerQueue();

    void switchScene();
    void clearScene(bool keepSurvivors);
    void activateLoadedScene();
    void runStartups();
    void physicsStep();
    void updatePhase();
    void lateAndRemovals();
    void resumeDue();
    void resume(uint64_t id);
    void runCreation(SceneObject& object, bool deep);
    void showSubtree(SceneObject& object);
    void markActive(SceneObject& object);
    void enablePass(SceneObject& object);
    void hideSubtree(SceneObject& object);
    void showComponent(Component& c);
    void hideComponent(Component& c);
    void queueStart(Component& c);
    void retire(SceneObject& object);
    void retireHide(SceneObject& object);    // on-disable steps of a subtree being removed
    void retireRemove(SceneObject& object);  // then its removal steps
    void freeRetired();
    static void pruneRetired(SceneObject& object);  // cuts its retired children out
    // The retired subtrees' parents (null for a root) and the retired roots, since the last
    // freeRetired().
    std::vector<SceneObject*> retiredAt_, retiredRoots_;
    static bool isRemoved(const std::unique_ptr<SceneObject>& o) { return o->removed_; }
    void keepFrameRoom();
    bool roomDue_ = false;  // a scene was built: keepFrameRoom at the next frame's start
    void removeComponentNow(Component& c);
    void finishRoutine(uint64_t id);
    void compactStepLists();
    std::unique_ptr<SceneObject> cloneTree(const SceneObject& original, std::string name);
    void attachCopy(SceneObject& object);
    // Kept between copies: the map from template to copy and the copied components.
    RefRemap copyRemap_;
    std::vector<std::pair<Component*, const Component*>> copyPairs_;
    std::unique_ptr<SceneObject> detach(SceneObject& object);
    bool callOperation(Component& c, const OperationInfo& op, const Arg& arg, bool fromMessage);
    void addRoot(std::unique_ptr<SceneObject> object);

    template <class F>
    static void walk(SceneObject& o, F& fn) {
        if (o.removed_) return;
        fn(o);
        for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i], fn);
    }
    template <class F>
    static bool walkActive(SceneObject& o, F& fn) {
        if (o.removed_ || !o.activeInHierarchy_) return false;
        if (fn(o)) return true;
        for (size_t i = 0; i < o.children_.size(); ++i)
            if (walkActive(*o.children_[i], fn)) return true;
        return false;
    }

    Session& session_;
    TimeState time_;
    Phase phase_ = Phase::Idle;
    uint64_t structureVersion_ = 0;
    uint64_t objectsMade_ = 0;
    struct FindCacheBase {
        virtual ~FindCacheBase() = default;
        uint64_t version = ~uint64_t(0);
    };
    template <class T>
    struct FindCache : FindCacheBase {
        std::vector<T*> list;
    };
    mutable std::vector<std::unique_ptr<FindCacheBase>> findCaches_;  // by type_slot
    struct TagCache {
        std::string tag;
        uint64_t version = ~uint64_t(0);
        std::vector<SceneObject*> list;
    };
    mutable std::vector<TagCache> tagCaches_;
    // Names of freed objects, kept with their room for the next copies' names (declared
    // before the objects so it outlives them).
    std::vector<std::string> spareNames_;
    std::string takeName(const std::string& name, std::string_view suffix = {});
    ObjectList roots_;
    bool building_ = false;  // inside a scene build: steps wait until the whole scene exists

    // Components in attach order, one list per step hook. A component whose hook turns out to
    // be the empty default leaves that list; removed ones are compacted at the end of a frame.
    enum HookList { kFrameList, kLateList, kPhysicsList, kAnimateList, kHookLists };
    std::vector<Component*> steppers_[kHookLists];
    bool steppersDirty_ = false;
    template <class Call>
    void runHook(HookList list, unsigned unusedBit, const char* what, Call&& call);
    void addStepper(Component& c);
    uint64_t stepOrder_ = 0;  // the last one given to a component
    // Animation rests (Component::restAnimation): resting ones leave the list at compaction;
    // one that wakes goes back to its place, also while the phase runs over the list (the
    // loop's place and end are then moved with it).
    void restingChanged() { steppersDirty_ = true; }
    void wakeAnimation(Component& c);
    size_t* hookAt_ = nullptr;  // the animation phase's loop, while it runs
    size_t* hookEnd_ = nullptr;
    std::vector<Component*> startQueue_;
    std::vector<Component*> startBatch_;  // scratch of runStartups
    bool startingUp_ = false;

    // Removals due at the end of this or a later frame.
    struct PendingRemoval {
        double due;
        Ref<SceneObject> object;
        Ref<Component> component;
    };
    std::vector<PendingRemoval> removals_;

    // Routines and timers.
    SlotTable<RoutineState> routines_;
    uint64_t nextSeq_ = 1;
    std::vector<uint64_t> nextFrameWaits_;
    std::vector<uint64_t> physicsWaits_;
    std::vector<uint64_t> untilWaits_;
    TimerQueue* scaledTimers_;
    TimerQueue* realTimers_;
    struct DelayedCall {
        Component* owner = nullptr;
        std::weak_ptr<const void> ownerLife;
        recycle::String name;
        uint64_t requestFrame = 0;
    };
    SlotPool<DelayedCall> delayedCalls_;
    // Scratch lists of the frame phases, kept so a steady frame allocates nothing.
    std::vector<uint64_t> waitScratch_;
    std::vector<TimerEntry> dueTimers_, earlyTimers_;
    std::vector<PendingRemoval> dueRemovals_;
    std::deque<std::vector<Ref<Component>>> messageScratch_;  // one per message nesting level
    size_t messageDepth_ = 0;
    recycle::String firingName_;  // the delayed call being made
    uint64_t runningRoutine_ = 0;
    size_t copiesThisFrame_ = 0;  // against budget::kCopiesPerFrame
    std::vector<std::function<void(const SceneObject&)>> copyChecks_;

    // Scenes.
    std::vector<BuildEntry> buildList_;
    struct LoadRequest {
        std::string name;
        int index = -1;
    };
    std::optional<LoadRequest> pendingLoad_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    uint64_t sceneLoads_ = 0;
    bool lastLoadOk_ = true;
    std::vector<SceneLoadRecord> loadHistory_;
    uint64_t droppedLoadRecords_ = 0;

    // Services and systems.
    std::vector<std::pair<size_t, std::shared_ptr<void>>>
        services_;                     // (type_slot, service), as made
    std::vector<void*> serviceSlots_;  // by type_slot; null where none was made
    std::vector<System*> systems_;     // index loops: a hook may make a new service
    void addService(size_t slot, std::shared_ptr<void> service, System* system);
    void* lookupService(size_t slot) const {
        return slot < serviceSlots_.size() ? serviceSlots_[slot] : nullptr;
    }
    // Index loop: a hook may make a new service, which joins the list while it is walked.
    template <class F>
    void eachSystem(F&& fn) {
        for (size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
    }
};

template <class T>
T* Engine::findComponent() const {
    T* found = nullptr;
    forEachActiveObject([&](SceneObject& o) { return (found = o.getComponent<T>()) != nullptr; });
    return found;
}

template <class T>
void Engine::findComponents(std::vector<T*>& out) const {
    out.clear();
    forEachActiveObject([&](SceneObject& o) {
        for (auto& c : o.components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return false;
    });
}

template <class T>
const std::vector<T*>& Engine::liveComponents() const {
    const size_t slot = type_slot::of<T>();
    if (slot >= findCaches_.size()) findCaches_.resize(slot + 1);
    std::unique_ptr<FindCacheBase>& kept = findCaches_[slot];
    if (!kept) kept = std::make_unique<FindCache<T>>();
    auto* cache = static_cast<FindCache<T>*>(kept.get());
    if (cache->version != structureVersion_) {
        findComponents(cache->list);
        cache->version = structureVersion_;
    }
    return cache->list;
}

template <class T>
std::vector<T*> Engine::findComponents() const {
    std::vector<T*> out;
    findComponents(out);
    return out;
}

template <class T>
T& Engine::service() {
    if (void* p = lookupService(type_slot::of<T>())) return *static_cast<T*>(p);
    std::shared_ptr<T> s;
    if constexpr (std::is_constructible_v<T, Engine&>)
        s = std::make_shared<T>(*this);
    else
        s = std::make_shared<T>();
    System* sys = nullptr;
    if constexpr (std::is_base_of_v<System, T>) sys = s.get();
    T& ref = *s;
    addService(type_slot::of<T>(), std::static_pointer_cast<void>(s), sys);
    return ref;
}

template <class T>
T* Engine::findService() const {
    return static_cast<T*>(lookupService(type_slot::of<T>()));
}

}  // namespace engine
