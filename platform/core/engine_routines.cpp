// The routine and timer scheduler: started routines and the waits they are suspended on
// (next frame, physics step, scaled and real seconds, a condition), and delayed calls by name;
// resumeDue() runs what fell due, in the order the frame comment in engine.cpp gives.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/engine_internal.h"
#include "platform/core/scene_budget.h"
#include "platform/core/scene_error.h"
#include "platform/core/scratch.h"

namespace engine {

using core_detail::describe;
using core_detail::guarded;

namespace {
thread_local RoutineState* gRunning = nullptr;
}  // namespace

// The order is reversed because the queue keeps its greatest entry on top: of entries due at 3 and
// 5 the one at 3 comes out first, and on a tie the earlier request.
bool Engine::TimerOrder::operator()(const TimerEntry& a, const TimerEntry& b) const {
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
}

void* Routine::promise_type::operator new(std::size_t bytes) {
    return recycle::allocate(bytes);
}
void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
    recycle::release(frame, bytes);
}

void Routine::promise_type::unhandled_exception() {
    // The routine ends here; the frame goes on.
    std::string who = "routine";
    // The owner pointer may outlive the component, so its life token is tested before describe()
    // reads it.
    if (state && state->owner && !state->ownerLife.expired())
        who = "routine " +
              (state->name.empty() ? std::string() : "'" + std::string(state->name) + "' ") +
              "of " + describe(*state->owner);
    try {
        // Rethrows the exception being handled, the only way to reach its type and message here.
        throw;
    } catch (const std::exception& e) {
        log::error(who + " failed: " + e.what());
    } catch (...) {
        log::error(who + " failed");
    }
}

namespace detail {
// Passes a routine's wait request on to the engine of its owner; without a state or owner the
// request is dropped.
void scheduleWait(RoutineState* state, WaitRequest request) {
    if (!state || !state->owner) return;
    state->owner->engine().scheduleWait(*state, std::move(request));
}
}  // namespace detail

// --- Routines ------------------------------------------------------------------------------

RoutineHandle Engine::startRoutineFor(Component& owner, Routine routine, std::string_view name,
                                      bool async) {
    if (!routine) return {};
    // Tested before the handle is released, so on a throw the routine still belongs to the
    // argument and no table entry exists.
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
    // The state lives on the heap, so this pointer stays good after the unique_ptr moves into the
    // table.
    RoutineState* state = st.get();
    // From here the state owns the coroutine, and finishRoutine() destroys it.
    st->handle = routine.release();
    st->owner = &owner;
    st->ownerLife = owner.life_;
    st->name.assign(name);
    st->async = async;
    // The promise and the id below must be set before the first resume: a wait asked in the first
    // step finds its state through the promise and is filed under the id.
    st->handle.promise().state = state;
    const uint64_t id = routines_.insert(std::move(st));
    state->id = id;
    owner.routines_.push_back(id);
    resume(id);  // the first step runs inside the start call
    // The routine may have ended within its first step; the id then finds nothing, and
    // isRoutineRunning() answers false.
    return RoutineHandle{id};
}

void Engine::resume(uint64_t id) {
    RoutineState* found = routines_.find(id);
    // Wait lists and timers hold ids, not pointers, so an entry left over from a finished routine
    // ends here harmlessly.
    if (!found) return;
    RoutineState& st = *found;
    if (st.stopped || st.ownerLife.expired()) {
        finishRoutine(id);
        return;
    }
    // Saved because resumes nest: a step of this routine may start another, whose first step runs
    // inside it.
    RoutineState* prev = gRunning;
    gRunning = &st;
    // While this is set finishRoutine() only marks the routine stopped, so neither the coroutine
    // nor st is freed under the running code. The test after the resume then does the freeing.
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
    // If the owner is gone its id list went with it, and the pointer must not be followed.
    if (!st.ownerLife.expired() && st.owner) {
        auto& v = st.owner->routines_;
        v.erase(std::remove(v.begin(), v.end(), id), v.end());
    }
    // Destroying the coroutine runs the destructors of its locals, so the table entry is erased
    // only afterwards.
    if (st.handle) st.handle.destroy();
    routines_.erase(id);
}

void Engine::scheduleWait(RoutineState& st, WaitRequest req) {
    // A routine that stopped itself files no wait; resume() frees it as soon as it suspends.
    if (st.stopped) return;
    st.wait = req.kind;
    // resumeDue() compares this with the current frame, so even a wait of zero seconds lasts until
    // a later frame.
    st.requestFrame = time_.frameCount;
    st.requestStep = time_.physicsStepCount;
    switch (req.kind) {
        case WaitKind::NextFrame:
            nextFrameWaits_.push_back(st.id);
            break;
        case WaitKind::PhysicsStep:
            physicsWaits_.push_back(st.id);
            break;
        case WaitKind::Seconds:
            // At time 10 a wait of 1.5 is due at 11.5; negative amounts count as zero. The
            // sequence number records the order of requests.
            scaledTimers_->push({time_.time + std::max(0.0, req.amount), nextSeq_++, st.id, false});
            break;
        case WaitKind::RealSeconds:
            realTimers_->push(
                {time_.realTime + std::max(0.0, req.amount), nextSeq_++, st.id, false});
            break;
        case WaitKind::Until:
            st.until = std::move(req.until);
            untilWaits_.push_back(st.id);
            break;
    }
}

void Engine::stopRoutine(Component& owner, RoutineHandle handle) {
    RoutineState* found = routines_.find(handle.id);
    // A handle of another component's routine is ignored, as is one whose routine has ended.
    if (!found || found->owner != &owner) return;
    found->stopped = true;
    finishRoutine(handle.id);
}

void Engine::stopRoutinesNamed(Component& owner, std::string_view name) {
    // Works on a copy, since finishRoutine() erases ids from the owner's own list during the loop.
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
        // Destroying one routine may end others through the destructors of its locals, so an id in
        // the copy can be stale.
        if (!found) continue;
        if (found->async && !includeAsync) continue;
        found->stopped = true;
        finishRoutine(id);
    }
}

bool Engine::isRoutineRunning(RoutineHandle handle) const {
    RoutineState* found = routines_.find(handle.id);
    // A routine that stopped itself but has not suspended yet already counts as not running.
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
    // The timer holds only the id of the call, so the call can be cancelled without searching the
    // queue.
    scaledTimers_->push({time_.time + std::max(0.0, seconds), nextSeq_++, id, true});
}

// Without a name, all calls of the owner go. Their timer entries stay queued and are skipped when
// due, because the id no longer finds a call.
void Engine::cancelDelayedCalls(Component& owner, std::optional<std::string_view> name) {
    delayedCalls_.eraseIf(
        [&](const DelayedCall& c) { return c.owner == &owner && (!name || c.name == *name); });
}

bool Engine::hasDelayedCall(const Component& owner, std::string_view name) const {
    return delayedCalls_.any(
        [&](const DelayedCall& c) { return c.owner == &owner && c.name == name; });
}

size_t Engine::pendingDelayedCallCount() const {
    return delayedCalls_.size();
}

void Engine::resumeDue() {
    // Next-frame waits asked in an earlier frame.
    {
        std::vector<uint64_t>& waiting = waitScratch_;
        // The swap empties the live list, so waits asked by routines resumed below gather there
        // and are not walked in this pass. Both vectors keep their room.
        waiting.swap(nextFrameWaits_);
        for (uint64_t id : waiting) {
            RoutineState* found = routines_.find(id);
            if (!found) continue;
            // A wait asked in frame 41 is kept back for the rest of that frame and resumes in
            // frame 42.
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
        // The small tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0,
        // and a one-second wait should still end on the tenth.
        while (!q.empty() && q.top().due <= now + 1e-9) {
            due.push_back(q.top());
            q.pop();
        }
        // The queue yields by due time, but the order of requests decides here. If A asked for 0.5
        // s before B asked for 0.2 s and both fell due this frame, A runs first.
        std::sort(due.begin(), due.end(),
                  [](const TimerEntry& a, const TimerEntry& b) { return a.seq < b.seq; });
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
                // The life token is tested first, because removed_ can be read only while the
                // owner is allocated.
                const bool gone = call->ownerLife.expired() || owner->removed_;
                // The name is taken out before the erase destroys the call, and the swap reuses
                // the buffer. As the entry is gone before the call runs, the called method can
                // schedule the same name anew.
                firingName_.swap(call->name);
                delayedCalls_.erase(e.id);
                if (!gone) this->call(*owner, firingName_);
            } else {
                RoutineState* found = routines_.find(e.id);
                // The routine may have ended or be waiting on something else by now, in which case
                // this entry no longer concerns it.
                if (!found || found->wait != WaitKind::Seconds) continue;
                if (found->requestFrame >= time_.frameCount) {
                    tooEarly.push_back(e);
                    continue;
                }
                resume(e.id);
            }
        }
        // They go back with their old sequence numbers and so keep their place among later
        // requests.
        for (auto& e : tooEarly) scaledTimers_->push(e);
    }
    {
        // The scaled pass is finished with both lists, so they serve again for real time, which
        // holds routine waits only.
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
            // The condition is not evaluated in the frame it was asked in; the first test comes a
            // frame later.
            bool ready = st.requestFrame < time_.frameCount;
            if (ready) {
                try {
                    ready = !st.until || st.until();
                } catch (...) {
                    // A condition that throws counts as met, so the routine resumes instead of
                    // throwing again each frame.
                    ready = true;
                }
            }
            if (ready)
                resume(id);
            else
                untilWaits_.push_back(id);
        }
        waiting.clear();
    }
}

}  // namespace engine
