// The real window loop under a display (a private Xvfb when none is set): window events
// injected through SDL's queue drive the interface and the named buttons, the window turns
// with the orientation, and the game's quit and the close button end the loop.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/window.h"
#include "tests/support/private_display.h"

using namespace engine;

// The X, D-Bus and GL client libraries under a real window keep allocations to the end of
// the process, some in driver code that is unloaded before the leak check can name it. Our
// own code's leaks are checked by the offscreen renderer and sound tests; this program only
// skips the end-of-process leak check.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Starts Xvfb on a free display number when no display is set, and stops it at the end.
class PrivateDisplay : public ::testing::Environment {
  public:
    void SetUp() override { display_.start("1920x1080x24"); }
    void TearDown() override { display_.stop(); }

  private:
    testsupport::PrivateDisplay display_;
};

const auto* kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// Records what the game sees of the named buttons, frame by frame.
struct Watcher : Component {
    int submits = 0, cancels = 0, fires = 0, frames = 0;
    void onFrame() override {
        Input& in = engine().service<Input>();
        submits += in.getButtonDown("Submit");
        cancels += in.getButtonDown("Cancel");
        fires += in.getButtonDown("Fire1");
        ++frames;
    }
};

class WindowLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!displayAvailable()) GTEST_SKIP() << "no display and no Xvfb";
        e.buildScene("Window", [&](Engine& en) {
            SceneObject& cam = en.createObject("Camera");
            cam.setPosition({0, 2, -5});
            cam.lookAt({0, 0, 0});
            cam.addComponent<Camera>();
            SceneObject& box = en.createObject("Box");
            box.addComponent<MeshHolder>().mesh = primitives::box();
            box.addComponent<MeshRenderer>();
            watcher = &en.createObject("Watcher").addComponent<Watcher>();
            SceneObject& canvas = en.createObject("Canvas");
            canvas.addComponent<Canvas>();
            canvas.addComponent<UiRect>();
            SceneObject& b = en.createObject("Play", &canvas);
            UiRect& r = b.addComponent<UiRect>();
            r.sizeDelta = {300, 120};
            b.addComponent<Image>();
            button = &b.addComponent<Button>();
            button->addClickListener([this] { ++clicks; });
        });
        options.sound = false;
        options.fixedDt = 1.0 / 60;
        options.frameCap = 0;
        options.maxFrames = 200;  // a safety net: every test ends on its own well before
        // A focus loss sent by the display server would hold the frames, and the safety net
        // counts frames: only the focus test pauses on it.
        options.pauseOnFocusLoss = false;
    }
    Engine e;
    Watcher* watcher = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    WindowOptions options;
};

TEST_F(WindowLoop, InjectedEventsPressButtonsAndKeysUntilTheGameQuits) {
    Vec2 portraitSize{0, 0};
    options.beforeFrame = [&](Engine& en, WindowEvents& ev, uint64_t frame) {
        const Vec2 centre = ev.pictureSize() * 0.5f;
        switch (frame) {
            case 2:
                ev.mouseButton(centre, true);
                break;
            case 3:
                ev.mouseButton(centre, false);
                break;
            case 4:
                ev.mouseButton({5, 5}, true);
                break;  // a tap beside the button
            case 5:
                ev.mouseButton({5, 5}, false);
                break;
            case 6:
                ev.key(Key::Return, true);
                break;
            case 7:
                ev.key(Key::Return, false);
                ev.key(Key::Escape, true);
                break;
            case 8:
                ev.key(Key::Escape, false);
                en.service<Device>().setOrientation(ScreenOrientation::Portrait);
                break;
            case 12:
                portraitSize = ev.pictureSize();
                en.service<Device>().quit();
                break;
            default:
                break;
        }
    };
    WindowReport report;
    ASSERT_EQ(runWindow(e, options, report), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(watcher->submits, 1);
    EXPECT_EQ(watcher->cancels, 1);
    EXPECT_EQ(watcher->fires, 2);  // both taps
    EXPECT_LE(report.frames, 14u);
    EXPECT_GT(report.secondsToFirstFrame, 0);
    // The window turned to 9:16 and the picture filled it.
    EXPECT_NEAR(portraitSize.x / portraitSize.y, 9.f / 16.f, 0.01f);
    EXPECT_EQ(e.service<Input>().screenSize, portraitSize);
}

TEST_F(WindowLoop, CloseButtonEndsTheLoop) {
    options.beforeFrame = [&](Engine&, WindowEvents& ev, uint64_t frame) {
        if (frame == 5) ev.close();
    };
    WindowReport report;
    ASSERT_EQ(runWindow(e, options, report), 0);
    EXPECT_EQ(report.frames, 5u);
    EXPECT_EQ(watcher->frames, 5);
}

TEST_F(WindowLoop, LosingFocusHoldsTheFramesUntilItComesBack) {
    auto focus = [](Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        SDL_PushEvent(&ev);
    };
    int heldPasses = 0;
    options.pauseOnFocusLoss = true;
    options.beforeFrame = [&](Engine&, WindowEvents& ev, uint64_t frame) {
        if (frame == 2 && heldPasses++ == 0)
            focus(SDL_WINDOWEVENT_FOCUS_LOST);
        else if (frame == 2 && heldPasses == 4)
            focus(SDL_WINDOWEVENT_FOCUS_GAINED);
        else if (frame != 2)
            // The display server may send a focus loss of its own (seen before the first
            // frame); only the test's loss may hold the frames, or the test waits for ever.
            focus(SDL_WINDOWEVENT_FOCUS_GAINED);
        if (frame == 4) ev.close();
    };
    WindowReport report;
    ASSERT_EQ(runWindow(e, options, report), 0);
    EXPECT_GE(heldPasses, 4);  // passes of the loop while unfocused ran no frame
    EXPECT_EQ(watcher->frames, 4);
    (void)kDisplay;
}

}  // namespace
