// PointerTrigger: pointer-down/up events for any interface element, without a Button.
//
// Code attaches one at run time and adds listeners (an on-screen pedal: down sets pressed,
// up clears it); scenes wire binding lists. Events come from the EventSystem while the
// trigger is enabled and its object shown.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/ui/pointer_handler.h"

namespace engine {

class PointerTrigger : public Component, public PointerHandler {
  public:
    std::vector<Binding> pointerDown;
    std::vector<Binding> pointerUp;
    std::vector<std::function<void()>> downListeners;
    std::vector<std::function<void()>> upListeners;

    PointerTrigger() = default;
    PointerTrigger(const PointerTrigger& other);  // listeners are not copied

    void firePointerDown();
    void firePointerUp();
    void onPointerDown() override { firePointerDown(); }
    void onPointerUp() override { firePointerUp(); }

    void onCreate() override;  // makes sure the engine routes pointer events

  private:
    void fire(const std::vector<Binding>& bindings, const std::vector<std::function<void()>>& fns);
    // What a firing walks (handlers may change the lists): kept so a tap allocates nothing.
    std::vector<Binding> callScratch_;
    std::vector<std::function<void()>> listenerScratch_;
    bool firing_ = false;
};

}  // namespace engine
