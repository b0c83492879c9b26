// InputBackend: turns SDL window events into the engine's Input feed.
//
// - Keyboard (by physical key position): letters, digits, arrows, Space, Return, keypad
//   Enter, Escape, Tab, Backspace, both Shifts, Ctrls and Alts. Input's bindings make arrows
//   and WASD the axes, Return / keypad Enter / Space "Submit", Escape "Cancel", left Ctrl
//   "Fire1". Key repeats are ignored.
// - Mouse: the left button is the primary pointer (press, move, release; so it presses
//   interface elements and counts as "Fire1"); right and middle are Mouse1 and Mouse2.
//   Mouse events that SDL makes up from touches are skipped: touches come on their own.
// - Touch: every finger, numbered from 0 (the lowest number free) while it touches; the
//   first finger down is also the primary pointer until it lifts (Input).
// - Game controllers: the left stick feeds the raw "Horizontal" and "Vertical" axes, the
//   right trigger pushes "Vertical" up (throttle) and the left trigger down (brake), the
//   larger of stick and triggers winning; A is Pad0 ("Submit", "Fire1"), B Pad1 ("Cancel"),
//   X Pad2, Y Pad3. Controllers are opened as they are plugged in.
// - Devices (useDevices): the first accelerometer SDL offers feeds DeviceMotion (the gravity
//   it reads, as an orientation of a device in its natural portrait); with none the sensor
//   stays unavailable. Vibration pulses rumble every open controller that can rumble; with
//   none the motor is unavailable.
// Window points map to picture pixels, origin bottom-left, through setPicture().
#pragma once

#include <SDL.h>

#include <map>

#include "platform/gl/picture_layout.h"
#include "platform/input/device_motion.h"
#include "platform/input/input.h"
#include "platform/input/vibration.h"

namespace engine {

class InputBackend {
  public:
    explicit InputBackend(Input& input) : input_(input) {}
    ~InputBackend();

    // The picture's rect in drawable pixels and the window's size in points and in pixels.
    void setPicture(const PixelRect& picture, int windowWidth, int windowHeight, int drawableWidth,
                    int drawableHeight);
    // Window point (top-left origin) -> picture pixel (bottom-left origin), and back.
    Vec2 toPicture(float windowX, float windowY) const;
    Vec2 toWindow(Vec2 picturePoint) const;

    // True when the event was input (and used).
    bool handle(const SDL_Event& event);
    // Connects the device's sensors and motors (see above); `screenAngle` is 0 on a desktop.
    void useDevices(DeviceMotion& motion, Vibration& vibration);
    // Reads the accelerometer (once a frame).
    void pollSensors();
    // Lets go of every key, button and the pointer (focus lost).
    void releaseEverything();

    static Key keyFor(SDL_Scancode code);
    static SDL_Scancode scancodeFor(Key key);

  private:
    void updateVertical();

    Input& input_;
    PixelRect picture_{0, 0, 1280, 720};
    float scaleX_ = 1, scaleY_ = 1;  // window points -> drawable pixels
    int drawableHeight_ = 720;
    float windowWidth_ = 1280, windowHeight_ = 720;
    std::map<SDL_FingerID, int> fingers_;
    float stickY_ = 0, throttle_ = 0, brake_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    SDL_Sensor* accelerometer_ = nullptr;
    DeviceMotion* motion_ = nullptr;
    Vibration* vibration_ = nullptr;
    void updateVibration();
};

}  // namespace engine
