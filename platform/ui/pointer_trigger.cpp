#include "platform/ui/pointer_trigger.h"

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"

namespace engine {

PointerTrigger::PointerTrigger(const PointerTrigger& other)
    : Component(other), pointerDown(other.pointerDown), pointerUp(other.pointerUp) {}

void PointerTrigger::firePointerDown() {
    const std::vector<Binding> calls = pointerDown;
    const auto listeners = downListeners;
    for (const Binding& b : calls) engine().invoke(b);
    for (const auto& fn : listeners)
        if (fn) fn();
}

void PointerTrigger::firePointerUp() {
    const std::vector<Binding> calls = pointerUp;
    const auto listeners = upListeners;
    for (const Binding& b : calls) engine().invoke(b);
    for (const auto& fn : listeners)
        if (fn) fn();
}

void PointerTrigger::onCreate() { EventSystem::of(engine()); }

}  // namespace engine
