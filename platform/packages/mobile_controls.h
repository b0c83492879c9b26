// The vehicle package's on-screen controls. They write what the player holds into
// VehiclePhysics::mobileInput(); controllers read the part that the chosen control mode uses
// (pedals in both modes, the steering buttons in touch-button mode, the wheel in
// steering-wheel mode). Hiding a control lets go of it.
//
// VehicleTouchButton: held while the pointer is down on it (action: 0 throttle, 1 brake,
// 2 left, 3 right, 4 handbrake).
// VehicleSteeringWheel: turned by dragging the pointer round its centre while held, up to
// ±maxAngle degrees (steering = angle / maxAngle); it springs back at returnSpeed when let
// go, and its object's z rotation shows the turn.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/types.h"
#include "platform/ui/pointer_handler.h"

class VehicleTouchButton : public engine::Component, public engine::PointerHandler {
  public:
    enum Action { Throttle = 0, Brake = 1, Left = 2, Right = 3, Handbrake = 4 };
    int action = Throttle;

    void onPointerDown() override { set(true); }
    void onPointerUp() override { set(false); }
    void onHide() override { set(false); }
    bool held() const { return held_; }

  private:
    void set(bool down);
    bool held_ = false;
};

class VehicleSteeringWheel : public engine::Component, public engine::PointerHandler {
  public:
    float maxAngle = 200;     // degrees of wheel turn for full lock
    float returnSpeed = 400;  // degrees per second when let go

    void onPointerDown() override;
    void onPointerUp() override { held_ = false; }
    void onHide() override;
    void onFrame() override;
    float angle() const { return angle_; }

  private:
    float pointerAngle() const;
    bool held_ = false;
    float angle_ = 0;  // + = turned right
    float lastPointer_ = 0;
};

namespace engine {
class UiRect;
}

class MobileControlPlacement : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> swapWith;

    void onStart() override;
    void onFrame() override { apply(); }
    void onShow() override {
        if (started()) apply();
    }

    // The scene's position of the control (as kept at start).
    engine::Vec2 keptPosition() const;

  private:
    void apply();
    bool kept_ = false;
    engine::Vec2 anchorMin_{0}, anchorMax_{0}, pivot_{0}, position_{0}, size_{0};
};
