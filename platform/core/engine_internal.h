// Internal to the engine's sources (engine.cpp and its parts): the bookkeeping the frame,
// the objects, the routine scheduler and the scene switcher share.
// - engine.cpp: construction, services, the frame and its step lists, calls by name;
// - engine_objects.cpp: creating, showing, hiding, copying, removing and finding objects;
// - engine_routines.cpp: routines, their waits and timers, and delayed calls;
// - engine_scenes.cpp: the build list, scene loads and the switch at a frame's start.
#pragma once

#include <exception>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/recycler.h"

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
    uint64_t id;  // routine id or delayed-call id
    bool delayedCall;
};

namespace core_detail {

inline std::string describe(const Component& c) {
    return std::string(c.typeName()) + " on '" + c.object().path() + "'";
}

// Runs a component hook; an exception ends that step only, with an error line.
template <class F>
inline void guarded(Component& c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::error(std::string(hook) + " of " + describe(c) + " failed: " + e.what());
    } catch (...) {
        log::error(std::string(hook) + " of " + describe(c) + " failed");
    }
}

}  // namespace core_detail

}  // namespace engine
