#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"
#include "platform/core/recycler.h"
#include "platform/core/scene_budget.h"
#include "platform/core/scene_error.h"
#include "platform/core/scratch.h"

namespace engine {

using core_detail::describe;
using core_detail::guarded;

namespace {
// The engine whose time the log's lines carry: the one made most recently, while it lives.
Engine* gClockEngine = nullptr;
}  // namespace

// --- Construction --------------------------------------------------------------------------

namespace {

// Room the frame's lists start with, and the least they keep after a scene is built: a scene
// that starts its first routine, delayed call, removal or message of some kind in a steady
// frame finds it ready (a list grows past it only when a scene uses more at once).
constexpr size_t kListRoom = 256;
// Blocks of the recycled storage kept ready after a build: routine bookkeeping and the first
// steps of a component's list of routine ids.
constexpr size_t kSpareRoutineStates = 64, kSpareIdBlocks = 64;

template <class V>
void keepRoom(V& list, size_t least) {
    const size_t want = std::max(least, 2 * list.size());
    if (list.capacity() < want) list.reserve(want);
}

}  // namespace

Engine::TimerQueue* Engine::newTimerQueue() {
    std::vector<TimerEntry> room;
    room.reserve(kListRoom);
    return new TimerQueue(TimerOrder{}, std::move(room));
}

Engine::Engine(Session& session)
    : session_(session), scaledTimers_(newTimerQueue()), realTimers_(newTimerQueue()) {
    session_.engineMade(*this);
    gClockEngine = this;
    log::setClock([this] { return time_.time; }, [this] { return time_.realTime; });
    keepFrameRoom();
}

// Reserves what the frame phases grow on first use, so that a steady frame allocates nothing.
// Runs between frames only: it may move the lists' contents.
void Engine::keepFrameRoom() {
    keepRoom(routines_, kListRoom);
    keepRoom(delayedCalls_, kListRoom);
    for (auto* list : {&nextFrameWaits_, &physicsWaits_, &untilWaits_, &waitScratch_})
        keepRoom(*list, kListRoom);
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
    session_.engineGone(*this);
    if (gClockEngine == this) {
        gClockEngine = nullptr;
        log::setClock(nullptr, nullptr);
    }
}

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
//  5. update: UI pointer events, engine modules' per-frame work, per-frame hooks, due routines and
//  delayed calls (next-frame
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
    eachSystem([&](System& s) { s.frameSteps(*this); });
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

void Engine::compactStepLists() {
    auto dead = [](Component* c) { return c == nullptr || c->removed_; };
    for (auto& list : steppers_)
        list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
    auto& animated = steppers_[kAnimateList];
    animated.erase(std::remove_if(animated.begin(), animated.end(),
                                  [](Component* c) {
                                      if (!c->animationRests_) return false;
                                      c->offAnimation_ = true;
                                      return true;
                                  }),
                   animated.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), dead),
                      startQueue_.end());
    steppersDirty_ = false;
}

// A component joins the lists of the hooks its class may override; a class the registry does
// not know joins all, and leaves a list the first time its hook turns out to be the default.
void Engine::addStepper(Component& c) {
    const unsigned hooks = c.type_ ? c.type_->stepHooks : Component::kAllStepHooks;
    static constexpr unsigned kBits[kHookLists] = {Component::kFrameHook, Component::kLateHook,
                                                   Component::kPhysicsHook,
                                                   Component::kAnimateHook};
    c.stepOrder_ = ++stepOrder_;
    for (int i = 0; i < kHookLists; ++i)
        if (hooks & kBits[i]) steppers_[i].push_back(&c);
}

void Engine::wakeAnimation(Component& c) {
    if (!c.offAnimation_ || c.removed_) return;
    c.offAnimation_ = false;
    auto& list = steppers_[kAnimateList];
    // Its place by step order: the first entry made after it (an entry left empty in this
    // frame is passed over to the next one that is not).
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2, probe = mid;
        while (probe < hi && !list[probe]) ++probe;
        if (probe == hi) {
            hi = mid;
        } else if (list[probe]->stepOrder_ < c.stepOrder_) {
            lo = probe + 1;
        } else {
            hi = mid;
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(lo), &c);
    if (hookAt_) {
        // The phase is running: keep its loop on the same entries; one placed after the
        // running entry is visited in this phase, as it would have been.
        if (lo <= *hookAt_) ++*hookAt_;
        ++*hookEnd_;
    }
}

// One step phase over its list, in attach order. Entries added during the phase wait for the
// next frame; a component whose hook is the empty default drops out of the list.
template <class Call>
void Engine::runHook(HookList which, unsigned unusedBit, const char* what, Call&& call) {
    auto& list = steppers_[which];
    size_t n = list.size();
    size_t i = 0;
    struct Cursor {
        Engine& e;
        bool on;
        ~Cursor() {
            if (on) e.hookAt_ = e.hookEnd_ = nullptr;
        }
    } cursor{*this, which == kAnimateList};
    if (cursor.on) hookAt_ = &i, hookEnd_ = &n;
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
        log::error("message '" + std::string(name) + "' to '" + target.path() +
                   "' has no receiver");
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

}  // namespace engine
