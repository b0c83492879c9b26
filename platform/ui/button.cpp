/*
 * Runs a button's handlers for press, release and click, provided it is interactable and active.
 * The pointer hooks forward to pointerDown() and pointerUp(), while click() runs the onClick
 * bindings and then the listeners.
 */
#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/core/scratch.h"
#include "platform/ui/event_system.h"

namespace engine {

// clickListeners_ is not copied, so a copy starts without the original's listeners.
Button::Button(const Button& other)
    : Component(other),
      detail::ButtonPointerHooks(other),
      interactable(other.interactable),
      choice(other.choice),
      onClick(other.onClick),
      onPointerDown(other.onPointerDown),
      onPointerUp(other.onPointerUp) {}

void detail::ButtonPointerHooks::onPointerDown() {
    // The downcast holds only while the hooks object is the base part of a Button.
    static_cast<Button*>(this)->pointerDown();
}
void detail::ButtonPointerHooks::onPointerUp() {
    static_cast<Button*>(this)->pointerUp();
}
bool detail::ButtonPointerHooks::takesPointer() const {
    // Looks at interactable alone; canPress() adds the active check when a handler is due.
    return static_cast<const Button*>(this)->interactable;
}

bool Button::canPress() const {
    return interactable && isActiveAndEnabled();
}

bool Button::click() {
    if (!canPress()) return false;
    // Copies: a handler may change the lists (or remove this button) while they run.
    const auto listeners =
        clickListeners_.empty() ? std::vector<std::function<void()>>() : clickListeners_;
    runCalls(onClick);
    for (const auto& fn : listeners)
        if (fn) fn();
    return true;
}

// A copy of the list runs (a call may change it); the copy's room is kept between presses.
void Button::runCalls(const std::vector<Binding>& list) {
    Scratch<std::vector<Binding>> calls(callScratch_, calling_);
    const size_t n = copyKeepingRoom(*calls, list);
    for (size_t i = 0; i < n; ++i) engine().invoke((*calls)[i]);
}

void Button::pointerDown() {
    if (!canPress()) return;
    runCalls(onPointerDown);
}

void Button::pointerUp() {
    // Checked again on release: a button disabled while held down gets no onPointerUp calls.
    if (!canPress()) return;
    runCalls(onPointerUp);
}

void Button::onCreate() {
    EventSystem::of(engine());
}

void Button::keepCallRoom() {
    // The three lists share one buffer, as runCalls() uses callScratch_ for whichever list runs.
    copyKeepingRoom(callScratch_, onClick);
    copyKeepingRoom(callScratch_, onPointerDown);
    copyKeepingRoom(callScratch_, onPointerUp);
}

}  // namespace engine
