#include "platform/packages/mobile_controls.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/ui/ui_rect.h"

namespace m = engine::math;

void VehicleTouchButton::set(bool down) {
    held_ = down;
    VehiclePhysics::MobileInput& in = VehiclePhysics::mobileInput();
    switch (action) {
        case Throttle:
            in.throttle = down;
            break;
        case Brake:
            in.brake = down;
            break;
        case Left:
            in.left = down;
            break;
        case Right:
            in.right = down;
            break;
        case Handbrake:
            in.handbrake = down;
            break;
        default:
            break;
    }
}

float VehicleSteeringWheel::pointerAngle() const {
    engine::Vec2 centre = engine::Vec2(0);
    if (auto* rect = object().getComponent<engine::UiRect>()) centre = rect->screenRect().center();
    engine::Vec2 d = engine().service<engine::Input>().pointerPosition() - centre;
    // Clockwise from straight up, the way a driver turns a wheel to the right.
    return m::atan2(d.x, d.y) * m::kRad2Deg;
}

void VehicleSteeringWheel::onPointerDown() {
    held_ = true;
    // Starting from the touched angle keeps the wheel from jumping to the pointer when grabbed.
    lastPointer_ = pointerAngle();
}

void VehicleSteeringWheel::onHide() {
    held_ = false;
    angle_ = 0;
    // A hidden wheel gets no more frames to spring back, so its steering is cleared here.
    VehiclePhysics::mobileInput().wheel = 0;
}

void VehicleSteeringWheel::onFrame() {
    if (held_) {
        float now = pointerAngle();
        // Summing small steps lets the wheel pass 180 degrees, which a single pointer angle cannot
        // express.
        angle_ = m::clamp(angle_ + m::deltaAngle(lastPointer_, now), -maxAngle, maxAngle);
        lastPointer_ = now;
    } else {
        // Unscaled time lets the wheel return even while game time is slowed or stopped.
        angle_ = m::moveTowards(angle_, 0.f, returnSpeed * engine().time().unscaledDeltaTime);
    }
    VehiclePhysics::mobileInput().wheel = maxAngle > 0 ? angle_ / maxAngle : 0.f;
    object().setLocalEulerAngles({0, 0, -angle_});
}

void MobileControlPlacement::onStart() {
    if (auto* r = object().getComponent<engine::UiRect>()) {
        anchorMin_ = r->anchorMin;
        anchorMax_ = r->anchorMax;
        pivot_ = r->pivot;
        position_ = r->anchoredPosition;
        size_ = r->sizeDelta;
        kept_ = true;
    }
    apply();
}

engine::Vec2 MobileControlPlacement::keptPosition() const {
    if (kept_) return position_;
    const auto* r = object().getComponent<engine::UiRect>();
    return r ? r->anchoredPosition : engine::Vec2(0);
}

void MobileControlPlacement::apply() {
    engine::UiRect* r = kept_ ? object().getComponent<engine::UiRect>() : nullptr;
    if (!r) return;
    const VehiclePhysics::DriverAids& aids = VehiclePhysics::aids();
    const float k = m::clamp(aids.controlScale, 0.5f, 2.f);
    engine::Vec2 pos = position_;
    if (aids.leftHanded) {
        r->anchorMin = {1 - anchorMax_.x, anchorMin_.y};
        r->anchorMax = {1 - anchorMin_.x, anchorMax_.y};
        r->pivot = {1 - pivot_.x, pivot_.y};
        const engine::SceneObject* other = swapWith.get();
        const auto* pair = other ? other->getComponent<MobileControlPlacement>() : nullptr;
        pos.x = -(pair ? pair->keptPosition().x : pos.x);
    } else {
        r->anchorMin = anchorMin_;
        r->anchorMax = anchorMax_;
        r->pivot = pivot_;
    }
    // The size scales the control and its distance from the corner of the screen it sits
    // in, so a cluster of pedals grows or shrinks together and stays clear of the edges. A
    // control anchored to an edge or corner scales about its anchor; one anchored to the
    // middle of a control area (a parent rect) about that area's corner on its side.
    engine::Vec2 corner(0);
    const engine::SceneObject* parent = object().parent();
    const engine::UiRect* area = parent ? parent->getComponent<engine::UiRect>() : nullptr;
    if (area && r->anchorMin == engine::Vec2(0.5f) && r->anchorMax == engine::Vec2(0.5f) &&
        area->anchorMin == area->anchorMax)
        corner = {pos.x < 0 ? -area->sizeDelta.x / 2 : area->sizeDelta.x / 2,
                  pos.y < 0 ? -area->sizeDelta.y / 2 : area->sizeDelta.y / 2};
    r->anchoredPosition = corner + (pos - corner) * k;
    r->sizeDelta = size_ * k;
}
