// TouchJoystick: a thumb stick for walking on a touch screen (the mouse drags it too).
//
// Its object's rect is the area that takes the thumb (say the left half of the screen): a
// press anywhere in it brings `base` under the thumb, and `knob` (a child of the base) follows
// the thumb up to `radius` canvas units from there. The offset as a fraction of the radius
// (x right, y up; nothing within `deadZone`) goes into the named virtual axes, which read
// beside keys and game pads ("largest magnitude wins"). Letting go, or hiding the stick,
// clears those axes, so whatever walks by them stops, and the base goes back to where the
// scene put it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/types.h"
#include "platform/ui/pointer_handler.h"

class TouchJoystick : public engine::Component, public engine::PointerHandler {
  public:
    engine::Ref<engine::SceneObject> base;
    engine::Ref<engine::SceneObject> knob;
    float radius = 90;
    float deadZone = 0.12f;
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";

    void onStart() override;
    void onPointerDown() override;
    void onPointerUp() override { release(); }
    void onHide() override { release(); }
    void onRemove() override { release(); }
    void onFrame() override;
    bool held() const { return held_; }
    engine::Vec2 value() const { return value_; }

  private:
    void release();
    void follow(engine::Vec2 pointer);
    bool held_ = false;
    bool rested_ = false;
    engine::Vec2 origin_{0, 0};    // where the press began, pixels
    engine::Vec2 restBase_{0, 0};  // the base's anchored position in the scene
    engine::Vec2 value_{0, 0};
};
