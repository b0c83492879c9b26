#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/recycler.h"
#include "platform/core/scene_budget.h"
#include "platform/core/scene_error.h"
#include "platform/core/scratch.h"

namespace engine {

// The bookkeeping of one started routine.
struct RoutineState {
    uint64_t id = 0;
    Routine::Handle handle;
    Component* owner = nullptr;
    std::weak_ptr<const void> ownerLife;
    recycle::String name;
    bool async = false;
    bool stopped = false;
    bool running = false;
    // The wait it is suspended on.
    WaitKind wait = WaitKind::NextFrame;
    uint64_t requestFrame = 0;
    uint64_t requestStep = 0;
    std::function<bool()> until;

    static void* operator new(std::size_t bytes) { return recycle::allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        recycle::release(block, bytes);
    }
};

struct Engine::TimerEntry {
    double due;
    uint64_t seq;
    uint64_t id;       // routine id or delayed-call id
    bool delayedCall;
};

bool Engine::TimerOrder::operator()(const TimerEntry& a, const TimerEntry& b) const {
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
}

namespace {
Engine* gCurrent = nullptr;
thread_local RoutineState* gRunning = nullptr;

std::string describe(const Component& c) {
    return std::string(c.typeName()) + " on '" + c.object().path() + "'";
}

// Runs a component hook; an exception ends that step only, with an error line.
template <class F>
void guarded(Component& c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::error(std::string(hook) + " of " + describe(c) + " failed: " + e.what());
    } catch (...) {
        log::error(std::string(hook) + " of " + describe(c) + " failed");
    }
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) { return recycle::allocate(bytes); }
void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
    recycle::release(frame, bytes);
}

void Routine::promise_type::unhandled_exception() {
    // The routine ends here; the frame goes on.
    std::string who = "routine";
    if (state && state->owner && !state->ownerLife.expired())
        who = "routine " + (state->name.empty() ? std::string() : "'" + std::string(state->name) + "' ") + "of " +
              describe(*state->owner);
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(who + " failed: " + e.what());
    } catch (...) {
        log::error(who + " failed");
    }
}

namespace detail {
void scheduleWait(RoutineState* state, WaitRequest request) {
    if (!state || !state->owner) return;
    state->owner->engine().scheduleWait(*state, std::move(request));
}
}  // namespace detail

// --- Construction --------------------------------------------------------------------------

using TimerQueue = std::priority_queue<Engine::TimerEntry, std::vector<Engine::TimerEntry>, Engine::TimerOrder>;

namespace {

// Room the frame's lists start with, and the least they keep after a scene is built: a scene
// that starts its first routine, delayed call, removal or message of some kind in a steady
// frame finds it ready (a list grows past it only when a scene uses more at once).
constexpr size_t kListRoom = 256;
// Blocks of the recycled storage kept ready after a build: routine bookkeeping and the first
// steps of a component's list of routine ids.
constexpr size_t kSpareRoutineStates = 64, kSpareIdBlocks = 64;

TimerQueue* newTimerQueue() {
    std::vector<Engine::TimerEntry> room;
    room.reserve(kListRoom);
    return new TimerQueue(Engine::TimerOrder{}, std::move(room));
}

template <class V>
void keepRoom(V& list, size_t least) {
    const size_t want = std::max(least, 2 * list.size());
    if (list.capacity() < want) list.reserve(want);
}

}  // namespace

Engine::Engine() : scaledTimers_(newTimerQueue()), realTimers_(newTimerQueue()) {
    gCurrent = this;
    log::setClock([this] { return time_.time; }, [this] { return time_.realTime; });
    keepFrameRoom();
}

// Reserves what the frame phases grow on first use, so that a steady frame allocates nothing.
// Runs between frames only: it may move the lists' contents.
void Engine::keepFrameRoom() {
    keepRoom(routines_, kListRoom);
    keepRoom(delayedCalls_, kListRoom);
    for (auto* list : {&nextFrameWaits_, &physicsWaits_, &untilWaits_, &waitScratch_}) keepRoom(*list, kListRoom);
    keepRoom(dueTimers_, kListRoom);
    keepRoom(earlyTimers_, kListRoom);
    keepRoom(removals_, kListRoom);
    keepRoom(dueRemovals_, kListRoom);
    // Messages sent from inside messages: a few nesting levels made ready.
    while (messageScratch_.size() < 4) messageScratch_.emplace_back();
    for (auto& list : messageScratch_) keepRoom(list, 64);
    recycle::keep(sizeof(RoutineState), kSpareRoutineStates);
    for (size_t ids = 1; ids <= 8; ids *= 2) recycle::keep(ids * sizeof(uint64_t), kSpareIdBlocks);
}

Engine::~Engine() {
    clearScene(false);
    routines_.forEach([](RoutineState& st) {
        if (st.handle) st.handle.destroy();
    });
    routines_.clear();
    delete scaledTimers_;
    delete realTimers_;
    systems_.clear();
    // Last made first; one that is going is no longer found, the others still are.
    while (!services_.empty()) {
        std::shared_ptr<void> going = std::move(services_.back().second);
        serviceSlots_[services_.back().first] = nullptr;
        services_.pop_back();
        going.reset();
    }
    if (gCurrent == this) {
        gCurrent = nullptr;
        log::setClock(nullptr, nullptr);
    }
}

Engine* Engine::current() { return gCurrent; }

size_t type_slot::next() {
    static std::atomic<size_t> count{0};
    return count++;
}

void Engine::addService(size_t slot, std::shared_ptr<void> service, System* system) {
    if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
    serviceSlots_[slot] = service.get();
    services_.emplace_back(slot, std::move(service));
    if (system) systems_.push_back(system);
}

// --- The frame -----------------------------------------------------------------------------
//
// One frame, in this order (nothing else advances time):
//  1. scene switch, if a load was asked for in the previous frame;
//  2. clock: dt = min(real delta x time scale, max delta); time += dt; input sampling;
//  3. pending start-ups;
//  4. fixed physics steps while fixedTime + h <= time: start-ups, per-step hooks, pose push,
//     simulation with trigger then collision callbacks, then routines waiting for a step;
//  5. update: UI pointer events, per-frame hooks, due routines and delayed calls (next-frame
//     waits, then elapsed scaled waits and calls oldest request first, then real-time waits,
//     then condition waits), start-ups of what was created or shown in this phase;
//  6. animation: players advance by dt and fire their events;
//  7. late per-frame hooks;
//  8. removals that are due; end of frame (render, audio).

void Engine::frame(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    ++time_.frameCount;
    copiesThisFrame_ = 0;

    phase_ = Phase::SceneSwitch;
    if (pendingLoad_) switchScene();
    if (roomDue_) {
        roomDue_ = false;
        keepFrameRoom();
    }

    const float scale = time_.timeScale;
    double dt = std::min(realDelta * scale, static_cast<double>(time_.maxDeltaTime));
    time_.deltaTime = static_cast<float>(dt);
    time_.unscaledDeltaTime = static_cast<float>(realDelta);
    time_.time += dt;
    time_.realTime += realDelta;
    eachSystem([&](System& s) { s.frameStart(*this, static_cast<float>(realDelta)); });

    phase_ = Phase::Start;
    runStartups();

    phase_ = Phase::Physics;
    const double h = time_.fixedDeltaTime;
    while (time_.fixedTime + h <= time_.time + 1e-9) physicsStep();

    phase_ = Phase::Update;
    updatePhase();

    phase_ = Phase::Animation;
    runHook(kAnimateList, Component::kAnimateHook, "animation step",
            [this](Component& c) { c.onAnimate(time_.deltaTime); });
    eachSystem([&](System& s) { s.animate(*this, time_.deltaTime); });

    lateAndRemovals();

    phase_ = Phase::End;
    eachSystem([&](System& s) { s.frameEnd(*this); });
    phase_ = Phase::Idle;
}

void Engine::runFrames(int count, double realDelta) {
    for (int i = 0; i < count; ++i) frame(realDelta);
}

void Engine::runFor(double seconds, double realDelta) {
    if (realDelta <= 0) return;
    const double end = time_.realTime + seconds - 1e-9;
    while (time_.realTime < end) frame(realDelta);
}

void Engine::setTimeScale(float scale) {
    if (!(scale >= 0)) return;  // negatives and NaN are ignored
    time_.timeScale = std::min(scale, 100.f);
}

void Engine::physicsStep() {
    const double h = time_.fixedDeltaTime;
    time_.fixedTime += h;
    const double savedTime = time_.time;
    const float savedDt = time_.deltaTime;
    time_.time = time_.fixedTime;
    time_.deltaTime = static_cast<float>(h);
    time_.inPhysicsStep = true;
    ++time_.physicsStepCount;

    runStartups();
    runHook(kPhysicsList, Component::kPhysicsHook, "physics step",
            [](Component& c) { c.onPhysicsStep(); });
    eachSystem([&](System& s) { s.beforePhysicsStep(*this); });
    eachSystem([&](System& s) { s.physicsStep(*this, static_cast<float>(h)); });

    // Routines waiting for a step that began after they asked. The list is walked from a
    // second buffer (waits asked meanwhile join the first); both keep their room.
    std::vector<uint64_t>& waiting = waitScratch_;
    waiting.swap(physicsWaits_);
    for (uint64_t id : waiting) {
        RoutineState* found = routines_.find(id);
        if (!found) continue;
        if (found->requestStep >= time_.physicsStepCount) {
            physicsWaits_.push_back(id);
            continue;
        }
        resume(id);
    }
    waiting.clear();

    time_.inPhysicsStep = false;
    time_.time = savedTime;
    time_.deltaTime = savedDt;
}

void Engine::updatePhase() {
    eachSystem([&](System& s) { s.pointerEvents(*this); });
    runHook(kFrameList, Component::kFrameHook, "frame step", [](Component& c) { c.onFrame(); });
    resumeDue();
    runStartups();
}

void Engine::lateAndRemovals() {
    phase_ = Phase::Late;
    runHook(kLateList, Component::kLateHook, "late step", [](Component& c) { c.onLateFrame(); });

    phase_ = Phase::Removal;
    if (!removals_.empty()) {
        // Split into due and later in place of new lists: the pass allocates nothing.
        std::vector<PendingRemoval>& due = dueRemovals_;
        due.clear();
        size_t kept = 0;
        for (size_t i = 0; i < removals_.size(); ++i) {
            if (removals_[i].due <= time_.time + 1e-9)
                due.push_back(std::move(removals_[i]));
            else if (kept != i)
                removals_[kept++] = std::move(removals_[i]);
            else
                ++kept;
        }
        removals_.resize(kept);
        bool retired = false;
        for (auto& r : due) {
            if (SceneObject* o = r.object.get()) {
                if (!o->removed_) {
                    retire(*o);
                    retired = true;
                }
            } else if (Component* c = r.component.get()) {
                if (c->removed_) continue;
                removeComponentNow(*c);
                compactStepLists();
                auto& list = c->object_->components_;
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (it->get() == c) {
                        list.erase(it);  // frees it: references to it now read empty
                        break;
                    }
            }
        }
        due.clear();
        if (retired) freeRetired();
    }
    if (steppersDirty_) compactStepLists();
}

// --- Start-ups -----------------------------------------------------------------------------

void Engine::queueStart(Component& c) {
    if (c.started_ || c.startQueued_ || c.removed_) return;
    c.startQueued_ = true;
    startQueue_.push_back(&c);
}

void Engine::runStartups() {
    // Start-ups may create or show objects, which queue more start-ups: run until none is left.
    // The batch is walked from a second list that keeps its room (a nested call, should a
    // start-up ever lead to one, uses its own).
    Scratch<std::vector<Component*>> kept(startBatch_, startingUp_);
    std::vector<Component*>& batch = *kept;
    while (!startQueue_.empty()) {
        batch.clear();
        batch.swap(startQueue_);
        for (Component* c : batch) {
            if (!c) continue;
            c->startQueued_ = false;
            if (c->removed_ || c->started_) continue;
            if (!c->enabled_ || !c->object_->activeInHierarchy_) continue;  // re-queued when shown
            c->started_ = true;
            c->refreshLive();
            guarded(*c, "start-up", [&] { c->onStart(); });
        }
    }
    batch.clear();
}

// --- Objects -------------------------------------------------------------------------------

void Engine::addRoot(std::unique_ptr<SceneObject> object) {
    object->parent_ = nullptr;
    roots_.push_back(std::move(object));
}

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    ++structureVersion_;
    ++objectsMade_;
    o.inScene_ = true;
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        addRoot(std::move(obj));
    }
    o.activeInHierarchy_ = !building_ && o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    return o;
}

void Engine::attachComponent(SceneObject& object, std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = &object;
    ++structureVersion_;
    if (!c.type_) c.type_ = TypeRegistry::global().find(typeid(c));
    object.components_.push_back(std::move(component));
    if (!object.inScene_) return;  // part of a copy being made; attached later
    addStepper(c);
    if (!building_ && object.activeInHierarchy_) {
        c.created_ = true;
        guarded(c, "creation step", [&] { c.onCreate(); });
        if (c.enabled_ && object.activeInHierarchy_ && !c.removed_) showComponent(c);
    }
}

void Engine::showComponent(Component& c) {
    if (c.shown_) return;
    c.shown_ = true;
    guarded(c, "on-enable step", [&] { c.onShow(); });
    queueStart(c);
}

void Engine::hideComponent(Component& c) {
    if (!c.shown_) return;
    c.shown_ = false;
    guarded(c, "on-disable step", [&] { c.onHide(); });
}

// Marks the subtree active, then runs its creation and on-enable steps, parent first. The
// whole subtree is active before the first step runs, so a step can find its later siblings.
void Engine::showSubtree(SceneObject& o) {
    if (!o.activeSelf_ || o.activeInHierarchy_ || o.removed_) return;
    if (o.parent_ && !o.parent_->activeInHierarchy_) return;
    markActive(o);
    enablePass(o);
}

void Engine::markActive(SceneObject& o) {
    ++structureVersion_;
    o.activeInHierarchy_ = true;
    for (auto& ch : o.children_)
        if (ch->activeSelf_ && !ch->removed_ && !ch->activeInHierarchy_) markActive(*ch);
}

void Engine::enablePass(SceneObject& o) {
    if (!o.activeInHierarchy_ || o.removed_) return;
    // Index loops: steps may add components or children.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.removed_) continue;
        if (!o.activeInHierarchy_) return;  // a step hid the object again
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "creation step", [&] { c.onCreate(); });
        }
        c.refreshLive();
        if (c.enabled_ && o.activeInHierarchy_) showComponent(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) enablePass(*o.children_[i]);
}

void Engine::hideSubtree(SceneObject& o) {
    if (!o.activeInHierarchy_) return;
    ++structureVersion_;
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        c.refreshLive();
        hideComponent(c);
        stopAllRoutines(c, false);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) hideSubtree(*o.children_[i]);
}

void Engine::objectActivationChanged(SceneObject& o, bool nowActive) {
    if (building_) return;
    if (nowActive) showSubtree(o);
    else hideSubtree(o);
}

void Engine::componentEnabledChanged(Component& c, bool enabled) {
    c.refreshLive();
    if (building_ || !c.object_->inScene_ || !c.object_->activeInHierarchy_ || c.removed_) return;
    if (enabled) {
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "creation step", [&] { c.onCreate(); });
        }
        showComponent(c);
    } else {
        hideComponent(c);
    }
}

std::unique_ptr<SceneObject> Engine::detach(SceneObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &o) {
            auto owned = std::move(*it);
            list.erase(it);
            return owned;
        }
    return nullptr;
}

void Engine::reparented(SceneObject& o, SceneObject* newParent) {
    const bool wasActive = o.activeInHierarchy_;
    ++structureVersion_;
    auto owned = detach(o);
    if (!owned) return;
    o.parent_ = newParent;
    if (newParent) newParent->children_.push_back(std::move(owned));
    else addRoot(std::move(owned));
    if (!o.inScene_ || building_) return;
    const bool nowActive = o.activeSelf_ && (!newParent || newParent->activeInHierarchy_);
    if (nowActive && !wasActive) showSubtree(o);
    else if (!nowActive && wasActive) hideSubtree(o);
}

void Engine::keepAcrossLoads(SceneObject& o) {
    SceneObject* r = o.root();
    r->survives_ = true;
}

// --- Copies --------------------------------------------------------------------------------

std::string Engine::takeName(const std::string& name, std::string_view suffix) {
    if (spareNames_.empty()) {
        std::string fresh;
        fresh.reserve(name.size() + suffix.size());
        return fresh.append(name).append(suffix);
    }
    std::string kept = std::move(spareNames_.back());
    spareNames_.pop_back();
    kept.assign(name).append(suffix);
    return kept;
}

void Engine::recycleName(std::string& name) {
    constexpr size_t kKept = 4096;
    if (name.capacity() > std::string().capacity() && spareNames_.size() < kKept)
        spareNames_.push_back(std::move(name));
}

std::unique_ptr<SceneObject> Engine::cloneTree(const SceneObject& src, std::string name) {
    RefRemap& remap = copyRemap_;
    auto& pairs = copyPairs_;
    auto copy = std::make_unique<SceneObject>(*this, std::move(name));
    ++objectsMade_;
    copy->tag_ = src.tag_;
    copy->activeSelf_ = src.activeSelf_;
    copy->localPosition_ = src.localPosition_;
    copy->localRotation_ = src.localRotation_;
    copy->localScale_ = src.localScale_;
    remap.objects[&src] = copy.get();
    for (auto& c : src.components_) {
        if (c->removed_) continue;
        const Component& component = *c;
        const TypeInfo* t = c->type_ ? c->type_ : TypeRegistry::global().find(typeid(component));
        if (!t || !t->clone) {
            log::error("cannot copy " + describe(*c) + ": its type is not registered");
            continue;
        }
        auto cc = t->clone(*c);
        cc->type_ = t;
        cc->object_ = copy.get();
        remap.components[c.get()] = cc.get();
        pairs.emplace_back(cc.get(), c.get());
        copy->components_.push_back(std::move(cc));
    }
    for (auto& ch : src.children_) {
        if (ch->removed_) continue;
        auto cc = cloneTree(*ch, takeName(ch->name_));
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

SceneObject& Engine::instantiate(const SceneObject& original, SceneObject* parent) {
    return instantiate(original, original.position(), original.rotation(), parent);
}

SceneObject& Engine::instantiate(const SceneObject& original, const Vec3& position,
                                 const Quat& rotation, SceneObject* parent) {
    if (++copiesThisFrame_ > budget::kCopiesPerFrame)
        throw SceneError("more than " + std::to_string(budget::kCopiesPerFrame) +
                         " copies in one frame (a scene budget): '" + original.name_ +
                         "' is not copied");
    for (const auto& check : copyChecks_) check(original);
    // The remap and pair lists keep their room; a copy made by a creation step of this one
    // comes after they are cleared.
    copyRemap_.objects.clear();
    copyRemap_.components.clear();
    copyPairs_.clear();
    auto copy = cloneTree(original, takeName(original.name_, "(Clone)"));
    for (auto& [cc, src] : copyPairs_)
        for (const FieldInfo& f : cc->type_->fields)
            if (f.remap) f.remap(*cc, copyRemap_);
    copyRemap_.objects.clear();
    copyRemap_.components.clear();
    copyPairs_.clear();

    SceneObject& o = *copy;
    ++structureVersion_;
    o.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(copy));
    else addRoot(std::move(copy));
    o.setPosition(position);
    o.setRotation(rotation);

    // Attach the whole tree, then run its steps if it is active.
    attachCopy(o);
    if (!building_ && o.activeSelf_ && (!parent || parent->activeInHierarchy_)) showSubtree(o);
    return o;
}

void Engine::attachCopy(SceneObject& x) {
    x.inScene_ = true;
    for (auto& c : x.components_) addStepper(*c);
    for (auto& ch : x.children_) attachCopy(*ch);
}

// --- Removal -------------------------------------------------------------------------------

void Engine::destroy(SceneObject& o, double delay) {
    if (o.removed_) return;
    o.removalPending_ = true;
    removals_.push_back({time_.time + std::max(0.0, delay), o.ref(), {}});
}

void Engine::destroy(Component& c, double delay) {
    if (c.removed_) return;
    c.removalPending_ = true;
    removals_.push_back({time_.time + std::max(0.0, delay), {}, c.ref()});
}

void Engine::removeComponentNow(Component& c) {
    if (c.removed_) return;
    hideComponent(c);
    stopAllRoutines(c, true);
    cancelDelayedCalls(c, std::nullopt);
    guarded(c, "removal step", [&] { c.onRemove(); });
    ++structureVersion_;
    c.removed_ = true;
    c.live_ = false;
    steppersDirty_ = true;
    eachSystem([&](System& s) { s.componentRemoved(c); });
}

// Runs the removal of a subtree: on-disable steps of the whole subtree first, then the
// removal steps; the objects stay allocated until freeRetired().
void Engine::retire(SceneObject& o) {
    retireHide(o);
    retireRemove(o);
}

void Engine::retireHide(SceneObject& x) {
    for (size_t i = 0; i < x.components_.size(); ++i) {
        Component& c = *x.components_[i];
        if (c.removed_) continue;
        hideComponent(c);
    }
    x.activeInHierarchy_ = false;
    ++structureVersion_;
    for (auto& c : x.components_) c->refreshLive();
    for (size_t i = 0; i < x.children_.size(); ++i) retireHide(*x.children_[i]);
}

void Engine::retireRemove(SceneObject& x) {
    for (size_t i = 0; i < x.components_.size(); ++i) removeComponentNow(*x.components_[i]);
    x.removed_ = true;
    for (size_t i = 0; i < x.children_.size(); ++i) retireRemove(*x.children_[i]);
    eachSystem([&](System& s) { s.objectRemoved(x); });
}

// Frees every retired object: first every pointer to their components is dropped, then each
// retired subtree is cut out of its parent's list (or the roots) in one pass per list.
void Engine::freeRetired() {
    ++structureVersion_;
    compactStepLists();
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), isRemoved), roots_.end());
    for (auto& r : roots_) pruneRetired(*r);
}

void Engine::pruneRetired(SceneObject& x) {
    x.children_.erase(std::remove_if(x.children_.begin(), x.children_.end(), isRemoved), x.children_.end());
    for (auto& ch : x.children_) pruneRetired(*ch);
}

void Engine::compactStepLists() {
    auto dead = [](Component* c) { return c == nullptr || c->removed_; };
    for (auto& list : steppers_) list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), dead), startQueue_.end());
    steppersDirty_ = false;
}

// A component joins the lists of the hooks its class may override; a class the registry does
// not know joins all, and leaves a list the first time its hook turns out to be the default.
void Engine::addStepper(Component& c) {
    const unsigned hooks = c.type_ ? c.type_->stepHooks : Component::kAllStepHooks;
    static constexpr unsigned kBits[kHookLists] = {Component::kFrameHook, Component::kLateHook,
                                                   Component::kPhysicsHook, Component::kAnimateHook};
    for (int i = 0; i < kHookLists; ++i)
        if (hooks & kBits[i]) steppers_[i].push_back(&c);
}

// One step phase over its list, in attach order. Entries added during the phase wait for the
// next frame; a component whose hook is the empty default drops out of the list.
template <class Call>
void Engine::runHook(HookList which, unsigned unusedBit, const char* what, Call&& call) {
    auto& list = steppers_[which];
    const size_t n = list.size();
    size_t i = 0;
    // One try block around the loop keeps the hot path tight; a failing step is logged and
    // the loop goes on with the next component.
    while (i < n) {
        try {
            for (; i < n; ++i) {
                Component* c = list[i];
                if (!c || !c->live_) continue;
                call(*c);
                if (c->unusedHooks_ & unusedBit) {
                    list[i] = nullptr;
                    steppersDirty_ = true;
                }
            }
        } catch (const std::exception& e) {
            log::error(std::string(what) + " of " + describe(*list[i]) + " failed: " + e.what());
            ++i;
        } catch (...) {
            log::error(std::string(what) + " of " + describe(*list[i]) + " failed");
            ++i;
        }
    }
}

// --- Finding -------------------------------------------------------------------------------

size_t Engine::liveObjectCount() const {
    size_t n = 0;
    forEachObject([&](SceneObject&) { ++n; });
    return n;
}

SceneObject* Engine::find(std::string_view name) const {
    SceneObject* found = nullptr;
    forEachActiveObject([&](SceneObject& o) {
        if (o.name_ != name) return false;
        found = &o;
        return true;
    });
    return found;
}

SceneObject* Engine::findPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->removed_ || r->name_ != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    forEachActiveObject([&](SceneObject& o) {
        if (o.tag_ != tag) return false;
        found = &o;
        return true;
    });
    return found;
}

const std::vector<SceneObject*>& Engine::liveWithTag(std::string_view tag) const {
    TagCache* cache = nullptr;
    for (TagCache& c : tagCaches_)
        if (c.tag == tag) cache = &c;
    if (!cache) {
        tagCaches_.push_back({std::string(tag), ~uint64_t(0), {}});
        cache = &tagCaches_.back();
    }
    if (cache->version != structureVersion_) {
        cache->list.clear();
        forEachActiveObject([&](SceneObject& o) {
            if (o.tag_ == tag) cache->list.push_back(&o);
            return false;
        });
        cache->version = structureVersion_;
    }
    return cache->list;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    forEachActiveObject([&](SceneObject& o) {
        if (o.tag_ == tag) out.push_back(&o);
        return false;
    });
    return out;
}

// --- Calls by name -------------------------------------------------------------------------

bool Engine::callOperation(Component& c, const OperationInfo& op, const Arg& arg, bool) {
    if (op.param != ArgKind::None) {
        if (arg.empty()) {
            log::error("'" + op.name + "' of " + describe(c) + " needs an argument; not called");
            return false;
        }
        if (!arg.convertibleTo(op.param)) {
            log::error("'" + op.name + "' of " + describe(c) + " cannot take the argument " +
                       arg.describe());
            return false;
        }
    }
    if (op.routine) {
        Routine r;
        guarded(c, op.name.c_str(), [&] { r = op.makeRoutine(c, arg); });
        if (r) startRoutineFor(c, std::move(r), op.name, false);
        return true;
    }
    guarded(c, op.name.c_str(), [&] { op.call(c, arg); });
    return true;
}

bool Engine::sendMessage(SceneObject& target, std::string_view name, const Arg& arg) {
    if (!target.activeInHierarchy_ || target.removed_) return false;
    bool received = false;
    // Snapshot: an operation may add or remove components. One list per nesting level (an
    // operation may send a message), kept between messages.
    if (messageDepth_ == messageScratch_.size()) messageScratch_.emplace_back();
    std::vector<Ref<Component>>& list = messageScratch_[messageDepth_++];
    list.clear();
    for (auto& c : target.components_)
        if (!c->removed_) list.push_back(c->ref());
    struct Leave {
        Engine& e;
        std::vector<Ref<Component>>& list;
        ~Leave() {
            list.clear();
            --e.messageDepth_;
        }
    } leave{*this, list};
    for (size_t i = 0; i < list.size(); ++i) {
        Ref<Component>& r = list[i];
        Component* c = r.get();
        if (!c || c->removed_ || !c->type_) continue;
        if (const OperationInfo* op = c->type_->operation(name)) {
            received = true;
            callOperation(*c, *op, arg, true);
        }
    }
    if (!received)
        log::error("message '" + std::string(name) + "' to '" + target.path() + "' has no receiver");
    return received;
}

bool Engine::call(Component& c, std::string_view name, const Arg& arg) {
    const OperationInfo* op = c.type_ ? c.type_->operation(name) : nullptr;
    if (!op) {
        log::error("no operation '" + std::string(name) + "' on " + describe(c));
        return false;
    }
    return callOperation(c, *op, arg, false);
}

bool Engine::invoke(const Binding& b) {
    SceneObject* t = b.target.get();
    if (!t) {
        log::error("binding '" + b.operation + "' has no target");
        return false;
    }
    for (auto& c : t->components_) {
        if (c->removed_ || !c->type_) continue;
        if (!b.component.empty() && c->type_->name != b.component) continue;
        if (c->type_->operation(b.operation)) return call(*c, b.operation, b.argument);
    }
    log::error("binding: no " + (b.component.empty() ? std::string("component") : b.component) +
               " with '" + b.operation + "' on '" + t->path() + "'");
    return false;
}

// --- Routines ------------------------------------------------------------------------------

RoutineHandle Engine::startRoutineFor(Component& owner, Routine routine, std::string_view name, bool async) {
    if (!routine) return {};
    if (routines_.size() >= budget::kRoutines)
        throw SceneError("more than " + std::to_string(budget::kRoutines) +
                         " routines running (a scene budget): " +
                         (name.empty() ? std::string("a routine") : "'" + std::string(name) + "'") +
                         " is not started");
    if (owner.removed_ || !owner.object_->activeInHierarchy_) {
        log::error("routine " + (name.empty() ? std::string() : "'" + std::string(name) + "' ") +
                   "not started: " + describe(owner) + " is inactive");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    RoutineState* state = st.get();
    st->handle = routine.release();
    st->owner = &owner;
    st->ownerLife = owner.life_;
    st->name.assign(name);
    st->async = async;
    st->handle.promise().state = state;
    const uint64_t id = routines_.insert(std::move(st));
    state->id = id;
    owner.routines_.push_back(id);
    resume(id);  // the first step runs inside the start call
    return RoutineHandle{id};
}

void Engine::resume(uint64_t id) {
    RoutineState* found = routines_.find(id);
    if (!found) return;
    RoutineState& st = *found;
    if (st.stopped || st.ownerLife.expired()) {
        finishRoutine(id);
        return;
    }
    RoutineState* prev = gRunning;
    gRunning = &st;
    st.running = true;
    st.handle.resume();
    st.running = false;
    gRunning = prev;
    if (st.stopped || st.handle.done()) finishRoutine(id);
}

void Engine::finishRoutine(uint64_t id) {
    RoutineState* found = routines_.find(id);
    if (!found) return;
    RoutineState& st = *found;
    if (st.running) {  // stopped from inside itself: freed when it suspends
        st.stopped = true;
        return;
    }
    if (!st.ownerLife.expired() && st.owner) {
        auto& v = st.owner->routines_;
        v.erase(std::remove(v.begin(), v.end(), id), v.end());
    }
    if (st.handle) st.handle.destroy();
    routines_.erase(id);
}

void Engine::scheduleWait(RoutineState& st, WaitRequest req) {
    if (st.stopped) return;
    st.wait = req.kind;
    st.requestFrame = time_.frameCount;
    st.requestStep = time_.physicsStepCount;
    switch (req.kind) {
        case WaitKind::NextFrame: nextFrameWaits_.push_back(st.id); break;
        case WaitKind::PhysicsStep: physicsWaits_.push_back(st.id); break;
        case WaitKind::Seconds:
            scaledTimers_->push({time_.time + std::max(0.0, req.amount), nextSeq_++, st.id, false});
            break;
        case WaitKind::RealSeconds:
            realTimers_->push({time_.realTime + std::max(0.0, req.amount), nextSeq_++, st.id, false});
            break;
        case WaitKind::Until:
            st.until = std::move(req.until);
            untilWaits_.push_back(st.id);
            break;
    }
}

void Engine::stopRoutine(Component& owner, RoutineHandle handle) {
    RoutineState* found = routines_.find(handle.id);
    if (!found || found->owner != &owner) return;
    found->stopped = true;
    finishRoutine(handle.id);
}

void Engine::stopRoutinesNamed(Component& owner, std::string_view name) {
    auto ids = owner.routines_;
    for (uint64_t id : ids) {
        RoutineState* found = routines_.find(id);
        if (found && found->name == name) {
            found->stopped = true;
            finishRoutine(id);
        }
    }
}

void Engine::stopAllRoutines(Component& owner, bool includeAsync) {
    auto ids = owner.routines_;
    for (uint64_t id : ids) {
        RoutineState* found = routines_.find(id);
        if (!found) continue;
        if (found->async && !includeAsync) continue;
        found->stopped = true;
        finishRoutine(id);
    }
}

bool Engine::isRoutineRunning(RoutineHandle handle) const {
    RoutineState* found = routines_.find(handle.id);
    return found && !found->stopped;
}

// --- Delayed calls -------------------------------------------------------------------------

void Engine::addDelayedCall(Component& owner, std::string_view name, double seconds) {
    if (delayedCalls_.size() >= budget::kDelayedCalls)
        throw SceneError("more than " + std::to_string(budget::kDelayedCalls) +
                         " delayed calls pending (a scene budget): '" + std::string(name) +
                         "' is not scheduled");
    DelayedCall call;
    call.owner = &owner;
    call.ownerLife = owner.life_;
    call.name.assign(name);
    call.requestFrame = time_.frameCount;
    const uint64_t id = delayedCalls_.insert(std::move(call));
    scaledTimers_->push({time_.time + std::max(0.0, seconds), nextSeq_++, id, true});
}

void Engine::cancelDelayedCalls(Component& owner, std::optional<std::string_view> name) {
    delayedCalls_.eraseIf([&](const DelayedCall& c) { return c.owner == &owner && (!name || c.name == *name); });
}

bool Engine::hasDelayedCall(const Component& owner, std::string_view name) const {
    return delayedCalls_.any([&](const DelayedCall& c) { return c.owner == &owner && c.name == name; });
}

size_t Engine::pendingDelayedCallCount() const { return delayedCalls_.size(); }

void Engine::resumeDue() {
    // Next-frame waits asked in an earlier frame.
    {
        std::vector<uint64_t>& waiting = waitScratch_;
        waiting.swap(nextFrameWaits_);
        for (uint64_t id : waiting) {
            RoutineState* found = routines_.find(id);
            if (!found) continue;
            if (found->requestFrame >= time_.frameCount) {
                nextFrameWaits_.push_back(id);
                continue;
            }
            resume(id);
        }
        waiting.clear();
    }
    // Elapsed scaled waits and delayed calls, oldest request first. The due entries are taken
    // out into a kept list; those asked in this very frame go back afterwards.
    auto popDue = [&](TimerQueue& q, double now, std::vector<TimerEntry>& due) {
        due.clear();
        while (!q.empty() && q.top().due <= now + 1e-9) {
            due.push_back(q.top());
            q.pop();
        }
        std::sort(due.begin(), due.end(), [](const TimerEntry& a, const TimerEntry& b) { return a.seq < b.seq; });
    };
    {
        std::vector<TimerEntry>& due = dueTimers_;
        std::vector<TimerEntry>& tooEarly = earlyTimers_;
        popDue(*scaledTimers_, time_.time, due);
        tooEarly.clear();
        for (const TimerEntry& e : due) {
            if (e.delayedCall) {
                DelayedCall* call = delayedCalls_.find(e.id);
                if (!call) continue;
                if (call->requestFrame >= time_.frameCount) {
                    tooEarly.push_back(e);
                    continue;
                }
                // A firing call is no longer pending: take it out before it runs.
                Component* owner = call->owner;
                const bool gone = call->ownerLife.expired() || owner->removed_;
                firingName_.swap(call->name);
                delayedCalls_.erase(e.id);
                if (!gone) this->call(*owner, firingName_);
            } else {
                RoutineState* found = routines_.find(e.id);
                if (!found || found->wait != WaitKind::Seconds) continue;
                if (found->requestFrame >= time_.frameCount) {
                    tooEarly.push_back(e);
                    continue;
                }
                resume(e.id);
            }
        }
        for (auto& e : tooEarly) scaledTimers_->push(e);
    }
    {
        std::vector<TimerEntry>& due = dueTimers_;
        std::vector<TimerEntry>& tooEarly = earlyTimers_;
        popDue(*realTimers_, time_.realTime, due);
        tooEarly.clear();
        for (const TimerEntry& e : due) {
            RoutineState* found = routines_.find(e.id);
            if (!found || found->wait != WaitKind::RealSeconds) continue;
            if (found->requestFrame >= time_.frameCount) {
                tooEarly.push_back(e);
                continue;
            }
            resume(e.id);
        }
        for (auto& e : tooEarly) realTimers_->push(e);
    }
    if (!untilWaits_.empty()) {
        std::vector<uint64_t>& waiting = waitScratch_;
        waiting.swap(untilWaits_);
        for (uint64_t id : waiting) {
            RoutineState* found = routines_.find(id);
            if (!found) continue;
            RoutineState& st = *found;
            bool ready = st.requestFrame < time_.frameCount;
            if (ready) {
                try {
                    ready = !st.until || st.until();
                } catch (...) {
                    ready = true;
                }
            }
            if (ready) resume(id);
            else untilWaits_.push_back(id);
        }
        waiting.clear();
    }
}

// --- Scenes --------------------------------------------------------------------------------

void Engine::setBuildList(std::vector<BuildEntry> list) { buildList_ = std::move(list); }

void Engine::loadScene(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) {
            pendingLoad_ = LoadRequest{buildList_[i].name, static_cast<int>(i)};
            return;
        }
    log::error("scene '" + std::string(name) + "' is not in the build list");
}

void Engine::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(buildList_.size())) {
        log::error("scene index " + std::to_string(index) + " is not in the build list");
        return;
    }
    pendingLoad_ = LoadRequest{buildList_[index].name, index};
}

bool Engine::loadSceneNow(std::string_view name) {
    loadScene(name);
    if (!pendingLoad_) return false;
    switchScene();
    return lastLoadOk_ && sceneName_ == name;
}

void Engine::clearScene(bool keepSurvivors) {
    // Every object that does not survive: hide, removal steps, then free.
    std::vector<SceneObject*> doomed;
    for (auto& r : roots_)
        if (!(keepSurvivors && r->survives_) && !r->removed_) doomed.push_back(r.get());
    for (SceneObject* o : doomed) retire(*o);
    freeRetired();
    removals_.erase(std::remove_if(removals_.begin(), removals_.end(),
                                   [](const PendingRemoval& r) { return !r.object && !r.component; }),
                    removals_.end());
}

void Engine::switchScene() {
    LoadRequest req = *pendingLoad_;
    pendingLoad_.reset();
    const BuildEntry* entry = (req.index >= 0 && req.index < static_cast<int>(buildList_.size()))
                                  ? &buildList_[req.index]
                                  : nullptr;
    if (!entry) return;
    SceneSource source = entry->source;  // the source may replace the build list
    lastLoadOk_ = true;
    buildScene(req.name, [&](Engine& e) {
        std::string error;
        if (!source || !source(e, error)) {
            lastLoadOk_ = false;
            log::error("scene '" + req.name + "' failed to load: " + (error.empty() ? "no source" : error));
        }
    }, req.index);
}

void Engine::buildScene(std::string name, const std::function<void(Engine&)>& build, int buildIndex) {
    const Phase saved = phase_;
    phase_ = Phase::SceneSwitch;
    clearScene(true);
    eachSystem([&](System& s) { s.sceneChanged(*this); });
    sceneName_ = std::move(name);
    sceneIndex_ = buildIndex;
    ++sceneLoads_;
    loadHistory_.push_back({time_.time, time_.realTime, sceneName_});

    const size_t firstNew = roots_.size();
    building_ = true;
    try {
        build(*this);
    } catch (const std::exception& e) {
        log::error("building scene '" + sceneName_ + "' failed: " + e.what());
    }
    building_ = false;
    // Creation and on-enable steps of the whole new scene, before any start-up.
    std::vector<SceneObject*> fresh;
    for (size_t i = firstNew; i < roots_.size(); ++i) fresh.push_back(roots_[i].get());
    // The whole new scene is active before its first creation step, as after a real load.
    for (SceneObject* o : fresh)
        if (!o->removed_ && o->activeSelf_) markActive(*o);
    for (SceneObject* o : fresh) enablePass(*o);
    eachSystem([&](System& s) { s.sceneBuilt(*this); });
    roomDue_ = true;  // at the next frame's start: a build may happen while a list is walked
    phase_ = saved;
}

}  // namespace engine
