// The player's settings: how tilt turns into steering, what each saved value drives, that it
// lasts over a restart and takes effect at the next frame, and how bad values are met.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/input/device_motion.h"
#include "platform/input/input.h"
#include "platform/input/vibration.h"
#include "platform/packages/driving_hud.h"
#include "platform/packages/mobile_controls.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/render_settings.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/choice_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"
#include "settings/GameSettings.h"
#include "settings/SettingsPanel.h"
#include "settings/SettingsSystem.h"

namespace fs = std::filesystem;
namespace k = settings_keys;
using engine::PrefsStore;

namespace {

constexpr double kDt = 1.0 / 64;

class Folder {
  public:
    Folder() {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("gs-settings-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "-" +
                 std::to_string(std::random_device{}()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path file() const { return path_ / "save.json"; }

  private:
    fs::path path_;
};

// Each test in a session of its own: its store, driving settings and engines.
class SettingsTest : public ::testing::Test {
  protected:
    engine::Session session_;
};

}  // namespace

// Tilt against steering: the dead zone, the sensitivity, the centre, both landscape ways
// round, portrait and a phone upside down or face down.
TEST_F(SettingsTest, TiltAnglesGiveTheSteeringAxis) {
    struct Case {
        const char* what;
        float beta, gamma;
        int screenAngle;
        float centre, deadZone;
        int sensitivity;
        float steer;
    };
    const float part = 12.f / 27.f;  // 15 degrees, 3 of dead zone, full lock at 30
    const Case cases[] = {
        {"landscape, level", 0, 0, 90, 0, 3, 100, 0},
        {"landscape, inside the dead zone", 2.5f, 0, 90, 0, 3, 100, 0},
        {"landscape, right edge down 15", 15, 0, 90, 0, 3, 100, part},
        {"landscape, left edge down 15", -15, 0, 90, 0, 3, 100, -part},
        {"landscape, past full lock", -45, 0, 90, 0, 3, 100, -1},
        {"landscape, no dead zone", 15, 0, 90, 0, 0, 100, 0.5f},
        {"double sensitivity: full lock at 15", 15, 0, 90, 0, 3, 200, 1},
        {"half sensitivity: full lock at 60", 15, 0, 90, 0, 3, 50, 12.f / 57.f},
        {"centre taken at 10", 25, 0, 90, 10, 3, 100, part},
        {"centre taken at 10, held at it", 10, 0, 90, 10, 3, 100, 0},
        {"centre taken at 10, level is left", 0, 0, 90, 10, 3, 100, -7.f / 27.f},
        {"the other landscape: the same tilt reads the other way", 15, 0, 270, 0, 3, 100, -part},
        {"portrait, upright, rolled right 15", 75, 90, 0, 0, 3, 100, part},
        {"portrait, flat, right edge down 15", 0, 15, 0, 0, 3, 100, part},
        {"portrait upside down, flat, the same tilt", 0, 15, 180, 0, 3, 100, -part},
        {"face down, right edge (now on the left) down", 180, 15, 0, 0, 3, 100, -part},
        {"landscape, upside down (screen away), right edge down", 165, 0, 90, 0, 3, 100, part},
    };
    for (const Case& c : cases) {
        const float roll = engine::DeviceMotion::screenRoll({c.beta, c.gamma, c.screenAngle});
        EXPECT_NEAR(GameSettings::tiltSteering(roll, c.centre, c.deadZone, c.sensitivity), c.steer,
                    1e-4f)
            << c.what;
    }
    // A desktop accelerometer's gravity reads as the page's angles do.
    const engine::DeviceOrientation o = engine::DeviceMotion::fromGravity(0.25f, -0.9f, -0.35f, 90);
    const float gx = std::cos(o.beta * 3.14159265f / 180) * std::sin(o.gamma * 3.14159265f / 180);
    const float len = std::sqrt(0.25f * 0.25f + 0.9f * 0.9f + 0.35f * 0.35f);
    EXPECT_NEAR(gx, 0.25f / len, 1e-4f);
    EXPECT_NEAR(-std::sin(o.beta * 3.14159265f / 180), -0.9f / len, 1e-4f);
}

// Every setting, changed through the panel's controls or the store, is in force at the next
// frame, and again straight after a restart on the same save file.
TEST_F(SettingsTest, EachSettingTakesEffectAtOnceAndSurvivesARestart) {
    Folder dir;
    struct Check {
        const char* what;
        std::function<bool(engine::Engine&)> holds;
    };
    const auto low = SettingsSystem::qualityFor(GameSettings::Low);
    const std::vector<Check> checks = {
        {"music volume",
         [](engine::Engine& e) { return e.service<engine::AudioSystem>().musicVolume == 0.3f; }},
        {"sound volume",
         [](engine::Engine& e) { return e.service<engine::AudioSystem>().effectsVolume == 0.6f; }},
        {"graphics",
         [low](engine::Engine& e) {
             const auto& q = e.service<engine::RenderSettings>().quality;
             return q.resolution == low.resolution && !q.shadows && q.particles == low.particles &&
                    q.skidMarks == low.skidMarks && q.fogReach == low.fogReach &&
                    q.pixelRatio == low.pixelRatio;
         }},
        {"tilt, its sensitivity, dead zone and centre",
         [](engine::Engine&) {
             // Held at 20 degrees, centred at 5, dead zone 5, 150 %: (15-5)/(20-5).
             return VehiclePhysics::aids().tilt &&
                    std::fabs(VehiclePhysics::aids().tiltSteer - 10.f / 15.f) < 1e-4f;
         }},
        {"left-handed", [](engine::Engine&) { return VehiclePhysics::aids().leftHanded; }},
        {"control size",
         [](engine::Engine&) { return VehiclePhysics::aids().controlScale == 1.5f; }},
        {"auto-accelerate", [](engine::Engine&) { return VehiclePhysics::aids().autoAccelerate; }},
        {"vibration", [](engine::Engine& e) { return !e.service<engine::Vibration>().enabled; }},
        {"camera",
         [](engine::Engine&) {
             return VehiclePhysics::aids().cameraDistance ==
                    GameSettings::cameraFactor(GameSettings::Far);
         }},
    };
    auto start = [&](engine::Engine& e) {
        e.service<SettingsSystem>();
        auto& motion = e.service<engine::DeviceMotion>();
        motion.setAvailable(true);
        motion.setOrientation({20, 0, 90});
    };
    {
        PrefsStore::use(std::make_shared<engine::FileStore>(dir.file()));
        engine::Engine e;
        start(e);
        e.frame(kDt);
        for (const Check& c : checks) EXPECT_FALSE(c.holds(e)) << c.what << " before any change";

        // Through the panel's own controls: a slider and choice rows that store their value.
        engine::SceneObject& bar = e.createObject("MusicBar");
        auto& music = bar.addComponent<engine::Slider>();
        music.storeKey = std::string(k::MusicVolume);
        for (int i = 0; i < 7; ++i) music.Decrease();
        engine::SceneObject& row = e.createObject("Graphics");
        auto& graphics = row.addComponent<engine::ChoiceGroup>();
        graphics.storeKey = std::string(k::Graphics);
        graphics.values = {0, 1, 2, 3};
        graphics.writesStore = true;
        graphics.Choose(1);
        // The rest as any screen would store them.
        PrefsStore::SetInt(k::EffectsVolume, 60);
        PrefsStore::SetInt(k::TiltSteering, 1);
        PrefsStore::SetInt(k::TiltSensitivity, 150);
        PrefsStore::SetInt(k::TiltDeadZone, 5);
        PrefsStore::SetFloat(k::TiltCentre, 5);
        PrefsStore::SetInt(k::LeftHanded, 1);
        PrefsStore::SetInt(k::ControlSize, 150);
        PrefsStore::SetInt(k::AutoAccelerate, 1);
        PrefsStore::SetInt(k::Vibration, 0);
        PrefsStore::SetInt(k::CameraDistance, 2);
        e.frame(kDt);
        for (const Check& c : checks) EXPECT_TRUE(c.holds(e)) << c.what << " at the next frame";
        PrefsStore::use(nullptr);
    }
    // A restart: a new session (nothing kept in memory) on the same file.
    engine::Session restarted;
    PrefsStore::use(std::make_shared<engine::FileStore>(dir.file()));
    engine::Engine e;
    start(e);
    e.frame(kDt);
    for (const Check& c : checks) EXPECT_TRUE(c.holds(e)) << c.what << " after a restart";
}

// A value out of range, or of the wrong type, is met with its default and one log line for
// as long as it stays; a new bad value gets its own line; a good one is used at once.
TEST_F(SettingsTest, BadValuesFallBackToTheirDefaultsWithOneLine) {
    PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::log::Capture log;
    engine::Engine e;
    e.service<SettingsSystem>();
    PrefsStore::SetInt(k::MusicVolume, 250);
    PrefsStore::SetFloat(k::CameraDistance, 2.0f);
    PrefsStore::SetFloat(k::TiltCentre, NAN);
    e.runFrames(5, kDt);
    const GameSettings& s = e.service<SettingsSystem>().current();
    EXPECT_EQ(s.musicVolume, 100);
    EXPECT_EQ(s.camera, GameSettings::Normal);
    EXPECT_EQ(s.tiltCentre, 0);
    EXPECT_EQ(e.service<engine::AudioSystem>().musicVolume, 1.f);
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(
        log.contains("settings: MusicVolume holds 250, which is not a valid setting; using 100"));
    EXPECT_TRUE(log.contains("CameraDistance holds a real number"));

    PrefsStore::SetInt(k::MusicVolume, -1);
    e.runFrames(3, kDt);
    EXPECT_EQ(log.lines().size(), 4u);
    PrefsStore::SetInt(k::MusicVolume, 40);
    e.frame(kDt);
    EXPECT_EQ(e.service<engine::AudioSystem>().musicVolume, 0.4f);
    EXPECT_EQ(log.lines().size(), 4u);
    // An absent key is the first start's normal state: its default, no line.
    PrefsStore::use(std::make_shared<engine::MemoryStore>());
    e.runFrames(3, kDt);
    EXPECT_EQ(e.service<SettingsSystem>().current().musicVolume, 100);
    EXPECT_EQ(log.lines().size(), 4u);
}

// Auto measures real frames only where it is asked to (a window or a page), steps down while
// frames are slow and says what it picked; a chosen level is used as it is.
TEST_F(SettingsTest, AutoGraphicsStepsDownOnSlowFrames) {
    PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::log::Capture log;
    engine::Engine e;
    auto& settings = e.service<SettingsSystem>();
    e.runFrames(300, 1.0 / 20);  // slow, but headless: nothing measured
    EXPECT_EQ(settings.level(), GameSettings::High);
    settings.measuring = true;
    e.runFrames(600, 1.0 / 60);  // holding the display rate
    EXPECT_EQ(settings.level(), GameSettings::High);
    e.runFrames(90, 1.0 / 30);
    EXPECT_EQ(settings.level(), GameSettings::Medium);
    EXPECT_TRUE(log.contains("settings: graphics auto picked MEDIUM (frames took 33 ms)"));
    e.runFrames(300, 1.0 / 30);
    EXPECT_EQ(settings.level(), GameSettings::Low);
    EXPECT_EQ(e.service<engine::RenderSettings>().quality.shadows, false);
    PrefsStore::SetInt(k::Graphics, GameSettings::High);
    e.frame(1.0 / 30);
    EXPECT_EQ(settings.level(), GameSettings::High);
    EXPECT_EQ(e.service<engine::RenderSettings>().quality.resolution, 1.f);
    EXPECT_EQ(settings.autoPick(), GameSettings::Low);  // kept for the app run
}

// Auto-accelerate holds the throttle unless a brake is held, which then brakes on its own.
TEST_F(SettingsTest, AutoAccelerateKeepsTheBrakes) {
    struct Case {
        bool aid;
        float throttle, braking, want;
    };
    const Case cases[] = {
        {false, 0, 0, 0},
        {false, 1, 0, 1},
        {false, -1, -1, -1},
        {true, 0, 0, 1},
        {true, 1, 0, 1},
        {true, 0, -1, -1},            // GAS and BRAKE held: brakes
        {true, -0.5f, -0.5f, -0.5f},  // the axis pulled back
    };
    for (const Case& c : cases) {
        VehiclePhysics::aids().autoAccelerate = c.aid;
        EXPECT_EQ(VehiclePhysics::autoThrottle(c.throttle, c.braking), c.want)
            << c.aid << " " << c.throttle << " " << c.braking;
    }
}

// With tilt on the steering buttons and wheel hide and the pedals stay; left-handed mirrors a
// control across the screen and the size scales it; back to the scene's placement after.
TEST_F(SettingsTest, DrivingControlsFollowTiltHandAndSize) {
    engine::Engine e;
    engine::SceneObject *pedal = nullptr, *left = nullptr, *wheel = nullptr;
    e.buildScene("Hud", [&](engine::Engine& en) {
        engine::SceneObject& canvas = en.createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        canvas.addComponent<engine::UiRect>();
        pedal = &en.createObject("Gas", &canvas);
        auto& r = pedal->addComponent<engine::UiRect>();
        r.anchorMin = r.anchorMax = {1, 0};
        r.pivot = {1, 0};
        r.anchoredPosition = {-40, 30};
        r.sizeDelta = {120, 160};
        pedal->addComponent<MobileControlPlacement>();
        left = &en.createObject("Left", &canvas);
        left->addComponent<engine::UiRect>();
        wheel = &en.createObject("Wheel", &canvas);
        wheel->addComponent<engine::UiRect>();
        auto& layout = canvas.addComponent<MobileControlLayout>();
        layout.touchButtons = {left->ref()};
        layout.steeringWheel = wheel->ref();
    });
    e.frame(kDt);
    EXPECT_TRUE(left->activeSelf());
    EXPECT_FALSE(wheel->activeSelf());

    VehiclePhysics::aids().tilt = true;
    VehiclePhysics::aids().leftHanded = true;
    VehiclePhysics::aids().controlScale = 1.5f;
    e.frame(kDt);
    EXPECT_FALSE(left->activeSelf());
    EXPECT_FALSE(wheel->activeSelf());
    EXPECT_TRUE(pedal->activeSelf());
    const auto* r = pedal->getComponent<engine::UiRect>();
    EXPECT_EQ(r->anchorMin, engine::Vec2(0, 0));
    EXPECT_EQ(r->pivot, engine::Vec2(0, 0));
    EXPECT_EQ(r->anchoredPosition, engine::Vec2(60, 45));  // its margins grow with it
    EXPECT_EQ(r->sizeDelta, engine::Vec2(180, 240));

    VehiclePhysics::aids() = {};
    e.frame(kDt);
    EXPECT_TRUE(left->activeSelf());
    EXPECT_EQ(r->anchorMin, engine::Vec2(1, 0));
    EXPECT_EQ(r->anchoredPosition, engine::Vec2(-40, 30));
    EXPECT_EQ(r->sizeDelta, engine::Vec2(120, 160));
}

// The panel opens over what opened it and closes back to it, shows the tilt and vibration
// rows only where the device has them, says what Auto picked and centres the tilt.
TEST_F(SettingsTest, PanelOpensClosesAndShowsWhatTheDeviceHas) {
    PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::Engine e;
    engine::SceneObject *panelObject = nullptr, *tiltRow = nullptr, *vibrationRow = nullptr,
                        *pause = nullptr;
    SettingsPanel* panel = nullptr;
    engine::TextLabel* note = nullptr;
    e.buildScene("Pause", [&](engine::Engine& en) {
        pause = &en.createObject("Pause");
        engine::SceneObject& holder = en.createObject("Settings");
        panelObject = &en.createObject("Panel", &holder);
        panelObject->setActive(false);
        tiltRow = &en.createObject("Tilt", panelObject);
        vibrationRow = &en.createObject("Vibration", panelObject);
        note = &en.createObject("Note", panelObject).addComponent<engine::TextLabel>();
        panel = &holder.addComponent<SettingsPanel>();
        panel->panel = panelObject->ref();
        panel->tiltRows = {tiltRow->ref()};
        panel->vibrationRows = {vibrationRow->ref()};
        panel->graphicsNote = note->ref<engine::TextLabel>();
    });
    e.frame(kDt);
    panel->Open();
    e.frame(kDt);
    EXPECT_TRUE(panelObject->activeInHierarchy());
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_FALSE(tiltRow->activeSelf());
    EXPECT_FALSE(vibrationRow->activeSelf());
    EXPECT_EQ(note->text, "AUTO PICKED HIGH");

    e.service<engine::DeviceMotion>().setAvailable(true);
    e.service<engine::DeviceMotion>().setOrientation({-12, 0, 90});
    e.service<engine::Vibration>().simulate(true);
    PrefsStore::SetInt(k::Graphics, GameSettings::Medium);
    e.frame(kDt);
    e.frame(kDt);
    EXPECT_TRUE(tiltRow->activeSelf());
    EXPECT_TRUE(vibrationRow->activeSelf());
    EXPECT_EQ(note->text, "");
    panel->CentreTilt();
    EXPECT_NEAR(PrefsStore::GetFloat(k::TiltCentre, 0), -12, 1e-3f);
    panel->Close();
    e.frame(kDt);
    EXPECT_FALSE(panelObject->activeSelf());
    EXPECT_TRUE(pause->activeSelf());
}

// Pulses reach the motor only where there is one and the player has not switched them off.
TEST_F(SettingsTest, VibrationPulsesOnlyWhereAvailableAndWanted) {
    PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::Engine e;
    e.service<SettingsSystem>();
    auto& motor = e.service<engine::Vibration>();
    int sent = 0;
    engine::Vibration::pulseOn(e, 40);
    EXPECT_EQ(motor.pulses(), 0);  // no motor
    motor.setBackend([&](int ms) { sent += ms; });
    e.frame(kDt);
    engine::Vibration::pulseOn(e, 40);
    EXPECT_EQ(sent, 40);
    PrefsStore::SetInt(k::Vibration, 0);
    e.frame(kDt);
    engine::Vibration::pulseOn(e, 40);
    EXPECT_EQ(sent, 40);
    EXPECT_EQ(motor.pulses(), 1);
}
