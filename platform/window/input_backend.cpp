/*
 * Translates SDL events into calls on the engine's Input, and ties SDL's accelerometer and
 * controller rumble to DeviceMotion and Vibration. handle() takes one event at a time: keys and
 * buttons go through a lookup, while mouse and touch points go through toPicture(), which depends
 * on the sizes last given to setPicture(). Stick and trigger values are kept between events,
 * because the vertical axis is worked out from three of them. The open controllers are shared by
 * event handling and the vibration callback, so each plug or unplug sets that callback up afresh.
 */
#include "platform/window/input_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct KeyPair {
    SDL_Scancode code;
    Key key;
};

// Read in both directions, by keyFor() and scancodeFor(), so each scancode and each key should
// appear once: the first match wins, and a duplicate would break the round trip. Letters and
// digits are absent because they are computed from ranges.
const KeyPair kKeys[] = {
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_LCTRL, Key::LeftCtrl},
    {SDL_SCANCODE_RCTRL, Key::RightCtrl},
    {SDL_SCANCODE_LALT, Key::LeftAlt},
    {SDL_SCANCODE_RALT, Key::RightAlt},
    {SDL_SCANCODE_LEFT, Key::LeftArrow},
    {SDL_SCANCODE_RIGHT, Key::RightArrow},
    {SDL_SCANCODE_UP, Key::UpArrow},
    {SDL_SCANCODE_DOWN, Key::DownArrow},
};

// The negative end of Sint16 reaches one step further than the positive: -32768 / 32767 is
// slightly below -1, so the clamp brings it back to -1.
float axisValue(Sint16 v) {
    return std::clamp(v / 32767.f, -1.f, 1.f);
}

}  // namespace

InputBackend::~InputBackend() {
    // Comes first because the installed callback captures this object and walks its controllers;
    // left in place, a later pulse would use closed controllers and a destroyed object.
    if (vibration_) vibration_->setBackend(nullptr);
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
    if (accelerometer_) SDL_SensorClose(accelerometer_);
}

void InputBackend::useDevices(DeviceMotion& motion, Vibration& vibration) {
    motion_ = &motion;
    vibration_ = &vibration;
    // Starts the sensor subsystem only if nobody has yet. The loop ends at the first accelerometer
    // that opens; one that fails to open leaves the pointer null, so the search goes on.
    if (SDL_WasInit(SDL_INIT_SENSOR) || SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
    motion.setAvailable(accelerometer_ != nullptr);
    updateVibration();
}

void InputBackend::pollSensors() {
    if (!accelerometer_ || !motion_) return;
    float a[3] = {0, 0, 0};
    // A failed read leaves the last orientation in force instead of reporting a device without
    // gravity.
    if (SDL_SensorGetData(accelerometer_, a, 3) != 0) return;
    // The sensor reads the push that holds the device up: gravity is its opposite.
    motion_->setOrientation(DeviceMotion::fromGravity(-a[0], -a[1], -a[2], 0));
}

// Called whenever the set of controllers changes. With no controller able to rumble the backend is
// removed, otherwise a callback is installed that looks through the controllers at the time of
// each pulse.
void InputBackend::updateVibration() {
    if (!vibration_) return;
    bool any = false;
    for (auto& [id, c] : controllers_) any = any || SDL_GameControllerHasRumble(c);
    if (!any) {
        vibration_->setBackend(nullptr);
        return;
    }
    vibration_->setBackend([this](int ms) {
        for (auto& [id, c] : controllers_)
            if (SDL_GameControllerHasRumble(c))
                SDL_GameControllerRumble(c, 0x6000, 0xC000, static_cast<Uint32>(ms));
    });
}

// Relies on Key listing A to Z and Alpha1 to Alpha9 consecutively, as SDL does: scancode D is 3
// past A, so it gives Key::A + 3. Zero is handled apart because SDL places it after 9.
Key InputBackend::keyFor(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code == SDL_SCANCODE_0) return Key::Alpha0;
    for (const KeyPair& p : kKeys)
        if (p.code == code) return p.key;
    return Key::None;
}

// The inverse of keyFor(). A key with no keyboard scancode here, such as Key::Pad0 or Key::Mouse1,
// gives SDL_SCANCODE_UNKNOWN.
SDL_Scancode InputBackend::scancodeFor(Key key) {
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (k - static_cast<int>(Key::A)));
    if (key == Key::Alpha0) return SDL_SCANCODE_0;
    if (k >= static_cast<int>(Key::Alpha1) && k <= static_cast<int>(Key::Alpha9))
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (k - static_cast<int>(Key::Alpha1)));
    for (const KeyPair& p : kKeys)
        if (p.key == key) return p.code;
    return SDL_SCANCODE_UNKNOWN;
}

void InputBackend::setPicture(const PixelRect& picture, int ww, int wh, int dw, int dh) {
    picture_ = picture;
    // Pixels per window point: a window 1280 points wide with a 2560 pixel drawable gives 2. A
    // window size of zero falls back to 1 rather than dividing by zero.
    scaleX_ = ww > 0 ? static_cast<float>(dw) / ww : 1.f;
    scaleY_ = wh > 0 ? static_cast<float>(dh) / wh : 1.f;
    drawableHeight_ = dh;
    windowWidth_ = static_cast<float>(ww);
    windowHeight_ = static_cast<float>(wh);
    input_.screenSize = Vec2(picture.width, picture.height);
}

// Scales to drawable pixels, flips y, then subtracts the picture's corner. With scale 2, drawable
// height 1440 and picture y 180, window y 100 becomes 1440 - 200 - 180 = 1060. Nothing is clamped,
// so a point on the bars around the picture lies outside its bounds.
Vec2 InputBackend::toPicture(float wx, float wy) const {
    const float px = wx * scaleX_, py = drawableHeight_ - wy * scaleY_;
    return {px - picture_.x, py - picture_.y};
}

Vec2 InputBackend::toWindow(Vec2 p) const {
    const float px = p.x + picture_.x, py = p.y + picture_.y;
    return {px / scaleX_, (drawableHeight_ - py) / scaleY_};
}

// Throttle 1 with brake 0.25 makes 0.75, which beats a stick at -0.5; on equal magnitudes the
// stick wins.
void InputBackend::updateVertical() {
    const float triggers = throttle_ - brake_;
    input_.setRawAxis("Vertical", std::fabs(triggers) > std::fabs(stickY_) ? triggers : stickY_);
}

void InputBackend::releaseEverything() {
    input_.releaseAll();
    // A finger still on the screen is forgotten here, so its later motion and lift are swallowed
    // by handle() until it touches down again.
    fingers_.clear();
    // Cleared along with the axes, or the next controller event would bring an old trigger or
    // stick value back through updateVertical().
    stickY_ = throttle_ = brake_ = 0;
    input_.setRawAxis("Horizontal", 0);
    input_.setRawAxis("Vertical", 0);
}

bool InputBackend::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Tested before the lookup, so repeats count as used even for keys the engine has no
            // name for.
            if (e.key.repeat) return true;
            const Key k = keyFor(e.key.keysym.scancode);
            if (k == Key::None) return false;
            if (e.type == SDL_KEYDOWN)
                input_.press(k);
            else
                input_.release(k);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            input_.pointerMove(
                toPicture(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 p =
                toPicture(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down)
                    input_.pointerDown(p);
                else {
                    // Moves the pointer to the release point first, since pointerUp() takes no
                    // position of its own.
                    input_.pointerMove(p);
                    input_.pointerUp();
                }
            } else {
                const Key k = e.button.button == SDL_BUTTON_RIGHT    ? Key::Mouse1
                              : e.button.button == SDL_BUTTON_MIDDLE ? Key::Mouse2
                                                                     : Key::None;
                if (k == Key::None) return false;
                if (down)
                    input_.press(k);
                else
                    input_.release(k);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch positions are fractions of the window.
            const Vec2 p = toPicture(e.tfinger.x * windowWidth_, e.tfinger.y * windowHeight_);
            if (e.type == SDL_FINGERDOWN) {
                // A second press of a finger already tracked is ignored; giving it a new number
                // would leave the old one held down.
                if (fingers_.count(e.tfinger.fingerId)) return true;
                // The lowest number no finger holds: ids stay small and are reused.
                const int id = input_.freeTouchId();
                fingers_[e.tfinger.fingerId] = id;
                input_.touchDown(id, p);
                return true;
            }
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return true;
            input_.touchMove(it->second, p);
            if (e.type == SDL_FINGERUP) {
                input_.touchUp(it->second);
                fingers_.erase(it);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For this event SDL's `which` is a device index, but the removal event carries an
            // instance id, so the map is keyed by instance id. A controller that fails to open is
            // not stored.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            updateVibration();
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers_.find(e.cdevice.which);
            if (it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            updateVibration();
            // Keeps a button or stick held during unplugging from staying active. It also lets go
            // of keys, fingers and the other controllers' input.
            releaseEverything();
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const float v = axisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    input_.setRawAxis("Horizontal", v);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    stickY_ = -v;
                    break;  // SDL's y points down
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    throttle_ = std::max(0.f, v);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    brake_ = std::max(0.f, v);
                    break;
                default:
                    return false;
            }
            // Also runs after a horizontal move, where it just sends the unchanged vertical value
            // again.
            updateVertical();
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Key k = Key::None;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    k = Key::Pad0;
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    k = Key::Pad1;
                    break;
                case SDL_CONTROLLER_BUTTON_X:
                    k = Key::Pad2;
                    break;
                case SDL_CONTROLLER_BUTTON_Y:
                    k = Key::Pad3;
                    break;
                default:
                    return false;
            }
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                input_.press(k);
            else
                input_.release(k);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace engine
