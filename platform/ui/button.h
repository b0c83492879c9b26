// Button: a pressable interface element.
//
// Pointer events come from the EventSystem. A button that is not interactable (or disabled,
// or hidden) gets none. onClick runs when the pointer goes down and up on it; onPointerDown
// and onPointerUp run at those moments. Listeners added by code run after the wired list. Each list
// entry is a wired call (target object, component type, operation, argument) run through the
// engine; code can add listeners too.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer_handler.h"

namespace engine {

namespace detail {
// Button's side of PointerHandler. The button's scene fields carry the hooks' names (its
// onPointerDown and onPointerUp call lists), so the hooks are overridden one class up and
// forward to Button::pointerDown() and pointerUp().
class ButtonPointerHooks : public PointerHandler {
  public:
    void onPointerDown() override;
    void onPointerUp() override;
    bool takesPointer() const override;  // interactable
};
}  // namespace detail

// How a button draws as one option of a choice (ChoiceGroup sets it): the chosen option is
// marked, the others are drawn muted.
enum class ChoiceLook { None, On, Off };

class Button : public Component, public detail::ButtonPointerHooks {
  public:
    bool interactable = true;
    ChoiceLook choice = ChoiceLook::None;
    std::vector<Binding> onClick;
    std::vector<Binding> onPointerDown;
    std::vector<Binding> onPointerUp;

    Button() = default;
    Button(const Button& other);  // listeners are not copied

    void addClickListener(std::function<void()> fn) { clickListeners_.push_back(std::move(fn)); }
    void clearClickListeners() { clickListeners_.clear(); }

    // Runs the click list and listeners now (the EventSystem and scripts use it); false, and
    // nothing runs, when the button cannot be pressed.
    bool click();
    void pointerDown();
    void pointerUp();
    bool canPress() const;
    // Scene operation: same as click() (for the runner and other wiring).
    void press() { click(); }

    void onCreate() override;  // makes sure the engine routes pointer events
    // Gives the copy a press runs the room of the longest texts of all three lists, so that
    // no press allocates (the event system does it for a built scene's buttons).
    void keepCallRoom();

  private:
    void runCalls(const std::vector<Binding>& list);
    std::vector<std::function<void()>> clickListeners_;
    std::vector<Binding> callScratch_;
    bool calling_ = false;
};

}  // namespace engine
