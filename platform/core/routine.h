// Timed routines: C++20 coroutines that the engine resumes between frames.
//
//   engine::Routine Splash::Delay() {
//       co_await engine::WaitSeconds{2};      // scaled game time; frozen at time scale 0
//       AdService::ShowInterstitial();
//       co_await engine::WaitNextFrame{};
//   }
//
// Contract (the engine's rules): a routine is started by a component, which owns it; the
// first step runs inside the start call, up to the first wait; a wait never ends in the frame
// that asked for it. Hiding the owner's object stops its routines for good; disabling only
// the component does not. Removing the owner or unloading its scene stops them too.
// Async routines (Component::startAsync) are kept across hide and stop-all and end only with
// their owner; they are for waits in real time that must resume on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/coroutine.h"

namespace engine {

struct RoutineState;  // the engine's bookkeeping for one running routine

enum class WaitKind { NextFrame, Seconds, PhysicsStep, RealSeconds, Until };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double amount = 0;
    std::function<bool()> until;
};

namespace detail {
// Implemented by the engine: records the wait of the routine that is running.
void scheduleWait(RoutineState* state, WaitRequest request);
}  // namespace detail

class Routine {
  public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Routine frames come from recycled storage: starting one in a steady frame reuses
        // the frame of one that ended.
        static void* operator new(std::size_t bytes);
        static void operator delete(void* frame, std::size_t bytes) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

// Identifies a started routine; stopping a finished one does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace detail {
struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { scheduleWait(h.promise().state, std::move(request)); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits until the next frame's update phase.
struct WaitNextFrame {
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::NextFrame, 0, {}}}; }
};
// Waits `seconds` of scaled game time (snaps to the first frame at or after the due time).
struct WaitSeconds {
    double seconds = 0;
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::Seconds, seconds, {}}}; }
};
// Waits until after the callbacks of the next physics step.
struct WaitPhysicsStep {
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::PhysicsStep, 0, {}}}; }
};
// Waits `seconds` of real time, whatever the time scale.
struct WaitRealSeconds {
    double seconds = 0;
    detail::WaitAwaiter operator co_await() const { return {{WaitKind::RealSeconds, seconds, {}}}; }
};
// Waits until `condition` holds, checked once per frame in the update phase.
struct WaitUntil {
    std::function<bool()> condition;
    detail::WaitAwaiter operator co_await() const& { return {{WaitKind::Until, 0, condition}}; }
    // Awaited as a temporary (the usual form), the condition moves instead of being copied.
    detail::WaitAwaiter operator co_await() && {
        return {{WaitKind::Until, 0, std::move(condition)}};
    }
};

}  // namespace engine
