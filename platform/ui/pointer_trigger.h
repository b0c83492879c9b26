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

namespace engine {

class PointerTrigger : public Component {
public:
    std::vector<Binding> pointerDown;
    std::vector<Binding> pointerUp;
    std::vector<std::function<void()>> downListeners;
    std::vector<std::function<void()>> upListeners;

    PointerTrigger() = default;
    PointerTrigger(const PointerTrigger& other);  // listeners are not copied

    void firePointerDown();
    void firePointerUp();

    void onCreate() override;  // makes sure the engine routes pointer events
};

}  // namespace engine
