// Mybutton: an on-screen pedal or steering button with a ramped press.
//
// At start it puts a pointer trigger on its own object: pointer down presses, pointer up
// releases. While pressed `dampenPress` ramps up by `sensitivity` per second, otherwise it
// ramps down, always within 0..1. Readers add `dampenPress` only while `isPressed`, so a
// release acts at once while a new press starts from whatever the ramp has left.
#pragma once

#include "platform/core/component.h"

class Mybutton : public engine::Component {
  public:
    bool isPressed = false;
    float dampenPress = 0;
    float sensitivity = 2;

    // Scene events (pointer-event lists, wired buttons).
    void onClickDown() { isPressed = true; }
    void onClickUp() { isPressed = false; }

    void onStart() override;
    void onFrame() override;
};
