// Named axes, buttons, keys and the primary pointer, sampled per frame.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"

using namespace engine;

namespace {

// Feeds scripted key, axis and pointer events to the engine's input service and checks what its
// getters report. Key and pointer events take effect only when a frame samples them, so tests feed
// events, advance the engine, then read; virtual, raw and override axis values are read back
// without a frame between. Key-driven axes ramp by frame time, so the expected values follow from
// this fixed step of 1/60 s.
constexpr double kFrame60 = 1.0 / 60;

// Each test gets a fresh fixture from gtest, so keys still held or overrides still set at the end
// of one test cannot reach the next.
class InputTest : public ::testing::Test {
  protected:
    Engine e;
    // Bound to the service obtained from e, so e must stay declared first: members initialise in
    // declaration order.
    Input& in = e.service<Input>();
    void frames(int n) { e.runFrames(n, kFrame60); }
};

TEST_F(InputTest, KeyboardAxisRampsAtSensitivityAndReturnsWithoutOvershoot) {
    in.press(Key::D);
    // At 60 fps each frame adds 3/60 = 0.05; full after 20 frames, then it stays there.
    const std::vector<std::pair<int, float>> rampUp = {
        {1, 0.05f}, {2, 0.10f}, {10, 0.50f}, {20, 1.f}, {25, 1.f}};
    // Counts the frames already run, because the table holds absolute frame numbers: the loop
    // advances by 1, 1, 8, 10 and 5 frames.
    int done = 0;
    for (auto [frame, expected] : rampUp) {
        frames(frame - done);
        done = frame;
        EXPECT_NEAR(in.getAxis("Horizontal"), expected, 1e-5f) << "after frame " << frame;
        // The raw value skips the ramp: it is already 1 after the first frame, while the smoothed
        // one is at 0.05.
        EXPECT_EQ(in.getAxisRaw("Horizontal"), 1.f);
    }
    in.release(Key::D);
    frames(1);
    EXPECT_NEAR(in.getAxis("Horizontal"), 0.95f, 1e-5f);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 0.f);
    // With the frame above this makes 20 steps of 0.05 down from 1. The comparison is exact, so
    // the ramp has to land on 0 and leave no rounding residue.
    frames(19);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
    frames(5);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);  // no overshoot below 0
}

TEST_F(InputTest, OppositeKeySnapsThroughZeroAndBothKeysReturnToZero) {
    in.press(Key::RightArrow);
    frames(10);  // 0.5
    in.release(Key::RightArrow);
    // Release and opposite press fall in the same frame. Without the snap the axis would read 0.5
    // - 0.05 = 0.45 and keep pulling the old way for several more frames.
    in.press(Key::LeftArrow);
    frames(1);
    EXPECT_NEAR(in.getAxis("Horizontal"), -0.05f, 1e-5f);  // snapped to 0 first, then one step

    in.press(Key::RightArrow);  // both held: back toward 0
    // One step of 0.05 brings -0.05 back to exactly 0, and the raw value is 0 because the two held
    // keys cancel out.
    frames(1);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 0.f);

    // The alternate keys of the other default axis work the same.
    in.releaseAll();
    in.press(Key::S);
    frames(4);
    EXPECT_NEAR(in.getAxis("Vertical"), -0.2f, 1e-5f);
}

TEST_F(InputTest, SmoothingUsesRealTimeWhateverTheTimeScale) {
    // Scale 0 is a paused game; ten frames must still ramp the axis to 10 * 0.05 = 0.5.
    e.setTimeScale(0);
    in.press(Key::W);
    frames(10);
    EXPECT_NEAR(in.getAxis("Vertical"), 0.5f, 1e-5f);
}

TEST_F(InputTest, EntriesOfOneNameCombineByLargestMagnitudeAndOverrideWins) {
    in.press(Key::D);
    frames(6);  // keyboard 0.3
    // The larger magnitude wins and keeps its sign: -0.8 beats the keyboard's 0.3, whereas 0.1
    // below loses to it. Values are not summed.
    in.setVirtualAxis("Horizontal", -0.8f);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.8f);
    in.setVirtualAxis("Horizontal", 0.1f);
    EXPECT_NEAR(in.getAxis("Horizontal"), 0.3f, 1e-5f);

    // Gamepad-like raw entry: dead zone 0.19, no smoothing.
    in.setVirtualAxis("Horizontal", 0);
    in.release(Key::D);
    // The keyboard part needs only 6 frames to fall from 0.3 to 0; running 20 makes sure the raw
    // entry alone decides the next readings.
    frames(20);
    in.setRawAxis("Horizontal", 0.15f);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.f);
    in.setRawAxis("Horizontal", -0.6f);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.6f);

    // An override wins even with the smaller magnitude, 0.25 against -0.6, and replaces the raw
    // reading too. The fed value survives underneath and shows again once the override is cleared.
    in.setAxisOverride("Horizontal", 0.25f);
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Horizontal"), 0.25f);
    in.clearAxisOverride("Horizontal");
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.6f);

    // A purely virtual axis (on-screen steering) reads like any other.
    in.setVirtualAxis("Steer", 0.4f);
    EXPECT_FLOAT_EQ(in.getAxis("Steer"), 0.4f);
    EXPECT_EQ(in.getAxis("NoSuchAxis"), 0.f);
}

// Readers that resolve a name once must read what the by-name calls read, whatever is fed
// or configured after the id was taken.
TEST_F(InputTest, ResolvedAxisReadsTheSameAsByNameThroughEveryChange) {
    const std::vector<std::string> names = {"Horizontal", "Vertical", "Steer", "Late",
                                            "NoSuchAxis"};
    std::vector<Input::AxisId> ids;
    // Ids are taken before anything is fed, also for names without an axis entry: "Late" gets one
    // in a later step, "NoSuchAxis" never does.
    for (const std::string& n : names) ids.push_back(in.axisId(n));
    EXPECT_EQ(in.axisId("Steer"), ids[2]);  // one id a name
    // Steps build on each other and their order matters: "Late" is overridden before its entry
    // exists, and the override is cleared only after the entry has been added.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"key held",
         [&] {
             in.press(Key::D);
             frames(6);
         }},
        {"virtual",
         [&] {
             in.setVirtualAxis("Horizontal", -0.8f);
             in.setVirtualAxis("Steer", 0.4f);
         }},
        {"raw entry", [&] { in.setRawAxis("Horizontal", -0.6f); }},
        {"override",
         [&] {
             in.setAxisOverride("Vertical", 0.25f);
             in.setAxisOverride("Late", -0.5f);
         }},
        {"axis added later",
         [&] {
             AxisEntry late;
             late.name = "Late";
             late.positive = Key::K;
             in.addAxis(late);
             in.press(Key::K);
             frames(3);
         }},
        {"override cleared",
         [&] {
             in.clearAxisOverride("Vertical");
             in.clearAxisOverride("Late");
         }},
        {"virtual cleared",
         [&] {
             in.clearVirtualAxis("Horizontal");
             in.clearVirtualAxis("Steer");
         }},
        {"keys released",
         [&] {
             in.release(Key::D);
             in.release(Key::K);
             frames(2);
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(in.getAxis(ids[i]), in.getAxis(names[i])) << names[i] << " after " << what;
            EXPECT_EQ(in.getAxisRaw(ids[i]), in.getAxisRaw(names[i]))
                << names[i] << " after " << what;
        }
    }
    // Guards against a hollow pass where both ways of reading return 0. K was held for three
    // frames and released for two, so the ramp has not run out yet.
    EXPECT_NE(in.getAxis(ids[3]), 0.f);  // the late entry is read through the early id
}

TEST_F(InputTest, DefaultButtonBindings) {
    struct Case {
        Key key;
        bool submit, cancel, fire1;
    };
    const Case cases[] = {
        {Key::Return, true, false, false},   {Key::KeypadEnter, true, false, false},
        {Key::Space, true, false, false},    {Key::Pad0, true, false, true},
        {Key::Escape, false, true, false},   {Key::Pad1, false, true, false},
        {Key::LeftCtrl, false, false, true}, {Key::Mouse0, false, false, true},
        {Key::A, false, false, false},
    };
    for (const Case& c : cases) {
        in.press(c.key);
        frames(1);
        EXPECT_EQ(in.getButtonDown("Submit"), c.submit) << keyName(c.key);
        EXPECT_EQ(in.getButtonDown("Cancel"), c.cancel) << keyName(c.key);
        EXPECT_EQ(in.getButtonDown("Fire1"), c.fire1) << keyName(c.key);
        EXPECT_EQ(in.getButton("Fire1"), c.fire1) << keyName(c.key);
        // Releasing and running a frame gives the next key a clean start; a key left held would
        // keep its button down and hide the next press.
        in.release(c.key);
        frames(1);
    }
    EXPECT_FALSE(in.getButton("NoSuchButton"));

    // Scripts press a button by name (its first key).
    EXPECT_TRUE(in.pressButton("Cancel"));
    frames(1);
    EXPECT_TRUE(in.getButtonDown("Cancel"));
    EXPECT_TRUE(in.getKey(Key::Escape));
    EXPECT_TRUE(in.releaseButton("Cancel"));
    frames(1);
    EXPECT_TRUE(in.getButtonUp("Cancel"));
    EXPECT_FALSE(in.pressButton("NoSuchButton"));
}

TEST_F(InputTest, PressedThisFrameLastsOneFrameAndATapBetweenFramesCounts) {
    in.press(Key::Space);
    frames(1);
    EXPECT_TRUE(in.getKeyDown(Key::Space));
    EXPECT_TRUE(in.getButtonDown("Submit"));
    EXPECT_TRUE(in.getButton("Submit"));
    frames(1);
    EXPECT_FALSE(in.getButtonDown("Submit"));
    EXPECT_TRUE(in.getButton("Submit"));
    in.press(Key::Space);  // already held: no second "down"
    frames(1);
    EXPECT_FALSE(in.getKeyDown(Key::Space));
    in.release(Key::Space);
    frames(1);
    EXPECT_TRUE(in.getButtonUp("Submit"));
    EXPECT_FALSE(in.getButton("Submit"));
    frames(1);
    EXPECT_FALSE(in.getButtonUp("Submit"));

    // Pressed and released before the next frame: down and up in that frame, not held.
    in.press(Key::Escape);
    // The key is already up when the frame samples it, so both edges must be remembered between
    // frames or a quick tap would be lost.
    in.release(Key::Escape);
    frames(1);
    EXPECT_TRUE(in.getButtonDown("Cancel"));
    EXPECT_TRUE(in.getButtonUp("Cancel"));
    EXPECT_FALSE(in.getButton("Cancel"));
}

TEST_F(InputTest, PrimaryPointerIsMouseZeroAndKeepsItsPosition) {
    in.pointerDown({100, 50});
    EXPECT_FALSE(in.pointerWentDown());  // not before the frame samples it
    frames(1);
    EXPECT_TRUE(in.pointerWentDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_TRUE(in.getButtonDown("Fire1"));    // a tap counts as Fire1 ...
    EXPECT_FALSE(in.getButtonDown("Submit"));  // ... but not as Submit
    EXPECT_EQ(in.mousePosition(), Vec3(100, 50, 0));
    in.pointerMove({130, 70});
    frames(1);
    EXPECT_FALSE(in.pointerWentDown());
    EXPECT_TRUE(in.pointerHeld());
    in.pointerUp();
    frames(1);
    EXPECT_TRUE(in.pointerWentUp());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.pointerPosition(), Vec2(130, 70));  // kept without a touch
}

TEST(KeyNames, RoundTripAndAliases) {
    for (Key k : {Key::A, Key::Z, Key::Alpha5, Key::Space, Key::LeftShift, Key::LeftArrow,
                  Key::Mouse0, Key::Pad1})
        EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
    // Lookup ignores case and accepts spaced names; an unknown name yields Key::None.
    EXPECT_EQ(keyFromName("Left Shift"), Key::LeftShift);
    EXPECT_EQ(keyFromName("keypad enter"), Key::KeypadEnter);
    EXPECT_EQ(keyFromName("no such key"), Key::None);
}

}  // namespace
