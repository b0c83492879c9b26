// Window events to Input: keys, mouse, touch and game controllers, with the picture's
// letterbox between window points and pointer pixels. No display needed: events are made by
// hand as SDL would deliver them.
#include "platform/window/input_backend.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/ui_rect.h"

using namespace engine;

namespace {

SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event mouseButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event padAxis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event padButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

class InputBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A 1280x720 window holding the full landscape picture.
        backend.setPicture({0, 0, 1280, 720}, 1280, 720, 1280, 720);
    }
    void send(const SDL_Event& e) { backend.handle(e); }
    void sample() { input.sample(1.f / 60); }
    Input input;
    InputBackend backend{input};
};

TEST_F(InputBackendTest, KeysReachTheNamedButtons) {
    struct Case {
        SDL_Scancode code;
        const char* button;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, "Submit"}, {SDL_SCANCODE_KP_ENTER, "Submit"},
        {SDL_SCANCODE_SPACE, "Submit"},  {SDL_SCANCODE_ESCAPE, "Cancel"},
        {SDL_SCANCODE_LCTRL, "Fire1"},
    };
    for (const Case& c : cases) {
        send(keyEvent(c.code, true));
        sample();
        EXPECT_TRUE(input.getButtonDown(c.button)) << c.button;
        send(keyEvent(c.code, true, /*repeat=*/true));  // held keys repeat: not a new press
        sample();
        EXPECT_FALSE(input.getButtonDown(c.button)) << c.button;
        EXPECT_TRUE(input.getButton(c.button)) << c.button;
        send(keyEvent(c.code, false));
        sample();
        EXPECT_TRUE(input.getButtonUp(c.button)) << c.button;
    }
    send(keyEvent(SDL_SCANCODE_LSHIFT, true));
    sample();
    EXPECT_TRUE(input.getKey(Key::LeftShift));
    EXPECT_FALSE(backend.handle(keyEvent(SDL_SCANCODE_F5, true)));  // not a game key
}

TEST_F(InputBackendTest, ArrowsAndWasdDriveTheAxes) {
    struct Case {
        SDL_Scancode code;
        const char* axis;
        float sign;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, "Vertical", 1},      {SDL_SCANCODE_W, "Vertical", 1},
        {SDL_SCANCODE_DOWN, "Vertical", -1},   {SDL_SCANCODE_S, "Vertical", -1},
        {SDL_SCANCODE_LEFT, "Horizontal", -1}, {SDL_SCANCODE_A, "Horizontal", -1},
        {SDL_SCANCODE_RIGHT, "Horizontal", 1}, {SDL_SCANCODE_D, "Horizontal", 1},
    };
    for (const Case& c : cases) {
        send(keyEvent(c.code, true));
        for (int i = 0; i < 30; ++i) sample();
        EXPECT_FLOAT_EQ(input.getAxis(c.axis), c.sign) << SDL_GetScancodeName(c.code);
        send(keyEvent(c.code, false));
        for (int i = 0; i < 30; ++i) sample();
        EXPECT_FLOAT_EQ(input.getAxis(c.axis), 0) << SDL_GetScancodeName(c.code);
    }
    // Key <-> scancode both ways, for every key the backend knows.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        const SDL_Scancode sc = InputBackend::scancodeFor(static_cast<Key>(k));
        if (sc != SDL_SCANCODE_UNKNOWN) {
            EXPECT_EQ(InputBackend::keyFor(sc), static_cast<Key>(k)) << k;
        }
    }
}

TEST_F(InputBackendTest, MouseIsThePrimaryPointerInPicturePixels) {
    // A portrait picture in the middle of a landscape window, on a display with twice the pixels.
    backend.setPicture({875, 0, 810, 1440}, 1280, 720, 2560, 1440);
    EXPECT_EQ(input.screenSize, Vec2(810, 1440));
    send(mouseButton(640, 0, true));  // window top centre
    sample();
    EXPECT_TRUE(input.pointerWentDown());
    EXPECT_TRUE(input.getButtonDown("Fire1"));
    EXPECT_FALSE(input.getButtonDown("Submit"));
    EXPECT_EQ(input.pointerPosition(), Vec2(1280 - 875, 1440));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 500;
    move.motion.y = 720;
    send(move);
    send(mouseButton(500, 720, false));
    sample();
    EXPECT_TRUE(input.pointerWentUp());
    EXPECT_EQ(input.pointerPosition(), Vec2(1000 - 875, 0));
    EXPECT_EQ(backend.toWindow(backend.toPicture(123, 456)), Vec2(123, 456));

    // Right button is Mouse1; mouse events made up from touches are left to the touch path.
    send(mouseButton(10, 10, true, SDL_BUTTON_RIGHT));
    sample();
    EXPECT_TRUE(input.getKeyDown(Key::Mouse1));
    EXPECT_FALSE(backend.handle(mouseButton(10, 10, true, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
}

TEST_F(InputBackendTest, EveryFingerIsTrackedAndTheFirstIsThePointer) {
    send(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    send(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));  // a second finger
    sample();
    EXPECT_TRUE(input.pointerWentDown());
    EXPECT_EQ(input.pointerPosition(), Vec2(640, 360));
    ASSERT_EQ(input.touches().size(), 2u);
    EXPECT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touches()[0].id, 0);
    EXPECT_EQ(input.touches()[1].id, 1);
    EXPECT_EQ(input.touches()[1].position, Vec2(128, 648));
    EXPECT_EQ(input.touches()[1].phase(), TouchPhase::Began);

    send(finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
    send(finger(SDL_FINGERMOTION, 7, 0.25f, 0.75f));
    sample();
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_FALSE(input.pointerWentUp());  // the second finger lifting is not the pointer
    EXPECT_EQ(input.pointerPosition(), Vec2(320, 180));
    ASSERT_EQ(input.touches().size(), 2u);
    EXPECT_EQ(input.touches()[0].phase(), TouchPhase::Moved);
    EXPECT_EQ(input.touches()[1].phase(), TouchPhase::Ended);

    // A finger that comes while the first still holds takes the free number 1; the first
    // lifting leaves no primary pointer, and the one still held never takes over.
    send(finger(SDL_FINGERDOWN, 9, 0.9f, 0.5f));
    send(finger(SDL_FINGERUP, 7, 0.25f, 0.75f));
    sample();
    EXPECT_TRUE(input.pointerWentUp());
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[1].id, 1);
    send(finger(SDL_FINGERMOTION, 9, 0.8f, 0.5f));
    sample();
    EXPECT_FALSE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition(), Vec2(320, 180));
    send(finger(SDL_FINGERUP, 9, 0.8f, 0.5f));
    sample();
    EXPECT_EQ(input.touchCount(), 0);

    // A tap between two frames still reads as down and up.
    send(finger(SDL_FINGERDOWN, 10, 0.5f, 0.5f));
    send(finger(SDL_FINGERUP, 10, 0.5f, 0.5f));
    sample();
    EXPECT_TRUE(input.pointerWentDown());
    EXPECT_TRUE(input.pointerWentUp());
    EXPECT_EQ(input.touches()[0].id, 0);  // numbers are reused
}

// An on-screen pedal or button that counts its pointer events.
struct Pad : Component, PointerHandler {
    bool held = false;
    int downs = 0;
    void onPointerDown() override {
        held = true;
        ++downs;
    }
    void onPointerUp() override { held = false; }
};

TEST_F(InputBackendTest, GasHeldByOneFingerWhileAnotherTapsSteering) {
    Engine e;
    Input& in = e.service<Input>();
    InputBackend touch(in);
    touch.setPicture({0, 0, 1280, 720}, 1280, 720, 1280, 720);
    Pad *gas = nullptr, *steer = nullptr;
    e.buildScene("Drive", [&](Engine& en) {
        SceneObject& canvas = en.createObject("Canvas");
        canvas.addComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPixelSize;
        canvas.addComponent<UiRect>();
        auto pad = [&](const char* name, Vec2 lo) {
            SceneObject& o = en.createObject(name, &canvas);
            auto& r = o.addComponent<UiRect>();
            r.anchorMin = r.anchorMax = r.pivot = {0, 0};
            r.anchoredPosition = lo;
            r.sizeDelta = {200, 200};
            return &o.addComponent<Pad>();
        };
        gas = pad("Gas", {1000, 100});     // bottom right
        steer = pad("Right", {100, 100});  // bottom left
    });
    e.frame(1.0 / 64);
    // Window fractions of the pads' centres (window y runs down).
    const float gasX = 1100.f / 1280, steerX = 200.f / 1280, padY = 1 - 200.f / 720;

    touch.handle(finger(SDL_FINGERDOWN, 41, gasX, padY));
    e.frame(1.0 / 64);
    ASSERT_TRUE(gas->held);
    for (int tapNo = 0; tapNo < 3; ++tapNo) {
        touch.handle(finger(SDL_FINGERDOWN, 42 + tapNo, steerX, padY));
        e.frame(1.0 / 64);
        EXPECT_TRUE(steer->held);
        touch.handle(finger(SDL_FINGERMOTION, 41, gasX + 0.01f, padY));  // the gas thumb wobbles
        touch.handle(finger(SDL_FINGERUP, 42 + tapNo, steerX, padY));
        e.frame(1.0 / 64);
        EXPECT_FALSE(steer->held);
        EXPECT_TRUE(gas->held) << "tap " << tapNo;
    }
    EXPECT_EQ(steer->downs, 3);
    EXPECT_EQ(gas->downs, 1);
    EXPECT_EQ(EventSystem::of(e).pressed(), &gas->object());
    // Focus lost: every finger is let go, the gas too.
    touch.releaseEverything();
    e.frame(1.0 / 64);
    EXPECT_FALSE(gas->held);
}

TEST_F(InputBackendTest, GamepadStickTriggersAndButtons) {
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768));
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -16000));  // stick half up
    sample();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -1);
    EXPECT_NEAR(input.getAxis("Vertical"), 0.49f, 0.01f);
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));  // full throttle beats the stick
    sample();
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 1);
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));  // both triggers cancel out
    sample();
    EXPECT_NEAR(input.getAxis("Vertical"), 0.49f, 0.01f);
    send(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0));
    sample();
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), -1);  // brake
    send(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000));  // inside the dead zone
    sample();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);

    struct Case {
        Uint8 button;
        const char* name;
        bool reaches;
    };
    const Case cases[] = {{SDL_CONTROLLER_BUTTON_A, "Submit", true},
                          {SDL_CONTROLLER_BUTTON_A, "Fire1", true},
                          {SDL_CONTROLLER_BUTTON_B, "Cancel", true},
                          {SDL_CONTROLLER_BUTTON_B, "Submit", false}};
    for (const Case& c : cases) {
        send(padButton(c.button, true));
        sample();
        EXPECT_EQ(input.getButtonDown(c.name), c.reaches) << c.name;
        send(padButton(c.button, false));
        sample();
    }
    backend.releaseEverything();
    sample();
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
}

}  // namespace
