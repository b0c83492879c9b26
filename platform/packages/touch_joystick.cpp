/*
 * Turns a held press into two virtual axis values. The press fixes an origin in pixels, each frame
 * measures the pointer's offset from it, and release puts the graphics and the value back to rest.
 * held_ gates both the frame work and the clearing of the axes.
 */
#include "platform/packages/touch_joystick.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace {

// Screen pixels per canvas unit, always above zero because callers divide by it.
float scaleOf(const engine::UiRect& rect) {
    const engine::Canvas* c = rect.canvas();
    const float s = c ? c->effectiveScale() : 1.f;
    return s > 0 ? s : 1.f;
}

}  // namespace

void TouchJoystick::onStart() {
    if (engine::SceneObject* b = base.get())
        if (auto* r = b->getComponent<engine::UiRect>()) restBase_ = r->anchoredPosition;
    rested_ = true;
}

void TouchJoystick::onPointerDown() {
    engine::Vec2 p;
    if (!engine::EventSystem::of(engine()).pressPosition(&object(), p)) return;
    // The rest position must be read before the base is shifted below, or release would return it
    // to the shifted place.
    if (!rested_) onStart();
    held_ = true;
    origin_ = p;
    // The base comes to the thumb: shift it by the distance from its centre to the press.
    if (engine::SceneObject* b = base.get())
        if (auto* r = b->getComponent<engine::UiRect>())
            r->anchoredPosition += (p - r->screenRect().center()) / scaleOf(*r);
    follow(p);
}

void TouchJoystick::onFrame() {
    if (!held_) return;
    engine::Vec2 p;
    // A press that is gone without a pointer-up ends here, so the axes do not keep their last
    // value.
    if (!engine::EventSystem::of(engine()).pressPosition(&object(), p)) return release();
    follow(p);
}

void TouchJoystick::follow(engine::Vec2 pointer) {
    engine::UiRect* knobRect = knob ? knob->getComponent<engine::UiRect>() : nullptr;
    const engine::UiRect* own = object().getComponent<engine::UiRect>();
    const float scale = knobRect ? scaleOf(*knobRect) : own ? scaleOf(*own) : 1.f;
    const float reach = radius * scale;
    engine::Vec2 d = pointer - origin_;
    const float len = glm::length(d);
    // With radius 90 and scale 2 the reach is 180 pixels: a drag of 300 to the right is cut to
    // 180, the knob sits at 90 units and the axis reads 1.
    if (reach > 0 && len > reach) d *= reach / len;
    if (knobRect) knobRect->anchoredPosition = d / scale;
    engine::Vec2 v = reach > 0 ? d / reach : engine::Vec2(0);
    const float mag = glm::length(v);
    // Only the value is zeroed; the knob still shows the small offset.
    if (mag < deadZone) v = engine::Vec2(0);
    value_ = v;
    auto& input = engine().service<engine::Input>();
    input.setVirtualAxis(horizontalAxis, v.x);
    input.setVirtualAxis(verticalAxis, v.y);
}

void TouchJoystick::release() {
    const bool was = held_;
    held_ = false;
    value_ = engine::Vec2(0);
    if (knob)
        if (auto* r = knob->getComponent<engine::UiRect>()) r->anchoredPosition = engine::Vec2(0);
    if (rested_ && base)
        if (auto* r = base->getComponent<engine::UiRect>()) r->anchoredPosition = restBase_;
    // An idle stick that is hidden or removed leaves the axes untouched.
    if (!was) return;
    if (auto* input = engine().findService<engine::Input>()) {
        input->clearVirtualAxis(horizontalAxis);
        input->clearVirtualAxis(verticalAxis);
    }
}
