#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"

namespace engine {

Button::Button(const Button& other)
    : Component(other), interactable(other.interactable), choice(other.choice), onClick(other.onClick), onPointerDown(other.onPointerDown),
      onPointerUp(other.onPointerUp) {}

bool Button::canPress() const { return interactable && isActiveAndEnabled(); }

bool Button::click() {
    if (!canPress()) return false;
    // Copies: a handler may change the lists (or remove this button) while they run.
    const std::vector<Binding> calls = onClick;
    const auto listeners = clickListeners_;
    Engine& e = engine();
    for (const Binding& b : calls) e.invoke(b);
    for (const auto& fn : listeners)
        if (fn) fn();
    return true;
}

void Button::pointerDown() {
    if (!canPress()) return;
    const std::vector<Binding> calls = onPointerDown;
    for (const Binding& b : calls) engine().invoke(b);
}

void Button::pointerUp() {
    if (!canPress()) return;
    const std::vector<Binding> calls = onPointerUp;
    for (const Binding& b : calls) engine().invoke(b);
}

void Button::onCreate() { EventSystem::of(engine()); }

}  // namespace engine
