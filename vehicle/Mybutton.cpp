/*
 * Wires pointer down and up to the press flag, which onFrame turns into a ramp.
 */
#include "vehicle/Mybutton.h"

#include "platform/core/mathf.h"
#include "platform/ui/pointer_trigger.h"

void Mybutton::onStart() {
    auto& trigger = object().addComponent<engine::PointerTrigger>();
    // The listeners hold a checked reference: the trigger may outlive this component.
    auto self = ref<Mybutton>();
    trigger.downListeners.push_back([self] {
        if (Mybutton* b = self.get()) b->onClickDown();
    });
    trigger.upListeners.push_back([self] {
        if (Mybutton* b = self.get()) b->onClickUp();
    });
}

void Mybutton::onFrame() {
    const float step = sensitivity * deltaTime();
    dampenPress += isPressed ? step : -step;
    // Without the clamp a long hold would take just as long to ramp back down. At sensitivity 2 a
    // full press takes 0.5 s.
    dampenPress = engine::math::clamp01(dampenPress);
}
