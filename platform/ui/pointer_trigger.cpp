/*
 * Runs a trigger's wired calls, then its code listeners, for a press or a release. Both go through
 * fire(), which walks copies, so a handler may change the lists while they run.
 */
#include "platform/ui/pointer_trigger.h"

#include "platform/core/engine.h"
#include "platform/core/scratch.h"
#include "platform/ui/event_system.h"

namespace engine {

// Only the wired calls are copied; code listeners stay with the original.
PointerTrigger::PointerTrigger(const PointerTrigger& other)
    : Component(other),
      PointerHandler(other),
      pointerDown(other.pointerDown),
      pointerUp(other.pointerUp) {}

void PointerTrigger::fire(const std::vector<Binding>& bindings,
                          const std::vector<std::function<void()>>& fns) {
    const bool busy = firing_;  // a nested firing walks copies of its own
    std::vector<Binding> ownCalls;
    std::vector<std::function<void()>> ownListeners;
    std::vector<Binding>& calls = busy ? ownCalls : callScratch_;
    std::vector<std::function<void()>>& listeners = busy ? ownListeners : listenerScratch_;
    const size_t n = copyKeepingRoom(calls, bindings);
    listeners = fns;
    firing_ = true;
    struct Done {  // also on a throw: the flag goes back, the listener copies go
        bool& flag;
        bool was;
        std::vector<std::function<void()>>& copies;
        ~Done() {
            // Puts back the earlier value, not false: after a nested firing the outer one still
            // counts as busy, so its scratch lists are not reused under it.
            flag = was;
            copies.clear();
        }
    } done{firing_, busy, listeners};
    // Bounded by the count copyKeepingRoom() returned, not by the size of the kept list.
    for (size_t i = 0; i < n; ++i) engine().invoke(calls[i]);
    for (const auto& fn : listeners)
        if (fn) fn();
}

void PointerTrigger::firePointerDown() {
    fire(pointerDown, downListeners);
}

void PointerTrigger::firePointerUp() {
    fire(pointerUp, upListeners);
}

void PointerTrigger::onCreate() {
    EventSystem::of(engine());
}

}  // namespace engine
