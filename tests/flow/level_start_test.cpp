// Level start of the campaign scene: which level, vehicle, music, texts, behaviour preset and
// overlays each stored mode and selection bring up, the banner routine, and the in-level
// behaviour, control and speed-check steps.
#include "campaign_fixture.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"

using namespace engine;
using namespace flowtest;

namespace {

// Checks what the controller's start-up makes of the stored mode, level, vehicle and behaviour
// setting. A row of this table gives those inputs and the whole state expected two seconds later;
// the tests after it look closer at single levels, the in-level buttons, the speed check and a
// broken list. Start-ups run in the first frame after load(), so anything a test wants to
// influence has to be stored or changed before that frame. Results are read from scene objects,
// the store and the vehicle package's settings.
struct StartCase {
    const char* name;
    int mode;
    int level;
    int modeChange;  // -1: key absent
    // Expected afterwards.
    const char* levelShown;  // "" when none
    bool musicShown;
    float music;
    const char* logLine;  // "" when none
    int preset;           // the package preset (2 before the start: untouched reads 2)
    bool overlay0, overlay1;
    // An empty text means that the start stopped before writing it, as opposed to "0" for an empty
    // balance.
    const char* coinText;
    const char* levelText;
    std::vector<const char*> ads;
};

class LevelStartTest : public CampaignTest {};

TEST_F(LevelStartTest, EachModeAndSelectionSetsUpItsLevel) {
    // The stored ModeChange decides the preset and overlays in mode 1: 1 gives preset 2 with the
    // first overlay, 2 gives preset 3 with the second, and an absent key changes nothing. The
    // level texts count from one, so level 2 reads "3".
    const std::vector<StartCase> cases = {
        // Empty store: mode 1, no behaviour preset, overlays as the scene has them.
        {"mode1 level0",
         0,
         0,
         -1,
         "Level0",
         true,
         0.2f,
         "",
         2,
         true,
         true,
         "0",
         "1",
         {"HideAllBanners", "ShowBannerTopLeft"}},
        {"mode1 level2",
         0,
         2,
         1,
         "Level2",
         true,
         0.1f,
         "",
         2,
         true,
         false,
         "0",
         "3",
         {"HideAllBanners", "ShowBannerTopLeft"}},
        {"mode1 level3",
         0,
         3,
         2,
         "Level3",
         false,
         0.1f,
         "",
         3,
         false,
         true,
         "0",
         "4",
         {"HideAllBanners", "ShowBannerTopLeft"}},
        // An invalid level number stops everything after the error line.
        {"mode1 level5",
         0,
         5,
         2,
         "",
         false,
         1.f,
         "error: Invalid level number: 5",
         2,
         true,
         true,
         "",
         "",
         {}},
        {"mode1 level-1",
         0,
         -1,
         -1,
         "",
         false,
         1.f,
         "error: Invalid level number: -1",
         2,
         true,
         true,
         "",
         "",
         {}},
        // An invalid mode still applies the behaviour and writes the coins.
        {"mode 2 invalid",
         2,
         0,
         2,
         "",
         false,
         1.f,
         "info: Invalid mode selection.",
         3,
         false,
         true,
         "0",
         "",
         {}},
        // Mode 2 always starts with the drift preset and the race overlay.
        {"mode2 level0",
         1,
         0,
         2,
         "M2Level0",
         false,
         0.08f,
         "",
         2,
         true,
         false,
         "0",
         "1",
         {"HideAllBanners", "ShowAdaptiveBannerTop"}},
        {"mode2 level2",
         1,
         2,
         -1,
         "M2Level2",
         false,
         0.08f,
         "",
         2,
         true,
         false,
         "0",
         "3",
         {"HideAllBanners", "ShowAdaptiveBannerTop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        logs->clear();
        // Has to follow startCase(), which resets the driving settings. Preset 2 is also what a
        // stored 1 selects, so the overlays are what tells an applied preset from an untouched
        // one.
        VehiclePhysics::SetBehavior(2);
        // With -1 nothing is written, because an absent key is a case of its own and differs from
        // a stored 0.
        if (c.modeChange >= 0) PrefsStore::SetInt("ModeChange", c.modeChange);
        load(c.mode, c.level);
        // No objects are watched, so the timeline holds just adverts, log lines and scene loads.
        // It starts after load(), which keeps the fixture's own load out.
        watch({});
        Timeline t = record(2);

        // Goes through every level and not just the expected one, so a second level left on would
        // fail. An empty name matches none of them.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(shown("Level" + std::to_string(i)),
                      c.levelShown == "Level" + std::to_string(i));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown("M2Level" + std::to_string(i)),
                      c.levelShown == "M2Level" + std::to_string(i));
        EXPECT_EQ(shown("Music"), c.musicShown);
        EXPECT_FLOAT_EQ(musicVolume(), c.music);
        EXPECT_EQ(VehiclePhysics::behavior(), c.preset);
        EXPECT_EQ(shown("ControlImg0"), c.overlay0);
        EXPECT_EQ(shown("ControlImg1"), c.overlay1);
        EXPECT_EQ(text("TotalCoinsText"), c.coinText);
        EXPECT_EQ(text("LevelText0"), c.levelText);
        EXPECT_EQ(text("LevelText1"), c.levelText);

        // No row has both a log line and adverts, so their order within the first frame never
        // matters.
        Timeline expected;
        if (*c.logLine) expected.push_back({kDt, c.logLine});
        if (!c.ads.empty()) {
            // Start-ups run in the first frame; the banner follows one second later.
            expected.push_back({kDt, std::string("ad ") + c.ads[0]});
            expected.push_back({1 + kDt, std::string("ad ") + c.ads[1]});
        }
        EXPECT_EQ(t, expected);
    }
}

TEST_F(LevelStartTest, ModeTwoStoresDriftAndPlacesTheChosenVehicle) {
    // Stores the other behaviour on purpose: the start of mode 2 has to overwrite the 2 with 1.
    PrefsStore::SetInt("ModeChange", 2);
    load(1, 0, 3);
    frame();
    EXPECT_EQ(PrefsStore::GetInt("ModeChange"), 1);
    EXPECT_TRUE(shown("Car3"));
    EXPECT_EQ(obj("Car3").position(), obj("StartM2_0").position());
    // Level 0 waits for its intro: no driving, no chase camera, no HUD yet.
    EXPECT_FALSE(obj("Car3").getComponent<VehicleController>()->enabled());
    EXPECT_FALSE(shown("ChaseRig"));
    EXPECT_FALSE(shown("Hud"));

    // The same vehicle on the next level, which has no intro to wait for, so driving, camera and
    // HUD are ready after the first frame.
    load(1, 1, 3);
    frame();
    EXPECT_EQ(obj("Car3").position(), obj("StartM2_1").position());
    EXPECT_TRUE(obj("Car3").getComponent<VehicleController>()->enabled());
    EXPECT_TRUE(shown("ChaseRig"));
    EXPECT_TRUE(shown("Hud"));
}

TEST_F(LevelStartTest, LevelOneDrivesTheFixedVehicleBehindItsIntroCamera) {
    // Vehicle 2 is selected to show that this level ignores the choice: Car5 is placed at the
    // start and Car2 stays hidden.
    load(0, 1, 2);
    frame();
    EXPECT_TRUE(shown("Navigation"));
    EXPECT_TRUE(shown("ChaseRig"));
    EXPECT_TRUE(shown("Inst0"));
    // Compared as one vector so that a failure prints distance, height and pitch together.
    const auto& cam = *obj("ChaseRig").getComponent<ChaseCamera>();
    EXPECT_EQ(std::vector<float>({cam.distance, cam.height, cam.pitch}),
              std::vector<float>({8, 2, 18}));
    // The rig is on but its camera is off, because the intro camera has the view until L2startAnim
    // ends the intro.
    EXPECT_FALSE(obj("ChaseRig/Pivot/Cam").getComponent<Camera>()->enabled());
    EXPECT_TRUE(shown("Car5"));
    EXPECT_FALSE(shown("Car2"));
    EXPECT_EQ(obj("Car5").position(), obj("Start1").position());
    EXPECT_FALSE(obj("Car5").getComponent<VehicleController>()->enabled());
    EXPECT_FLOAT_EQ(musicVolume(), 0.1f);
}

TEST_F(LevelStartTest, LevelThreeDarkensTheSceneAndLevelFourStartsDriving) {
    load(0, 3);
    frame();
    EXPECT_FALSE(shown("Building"));
    auto& rs = e.service<RenderSettings>();
    // Stops the test here if no skybox was set, as the next line reads through the reference.
    ASSERT_TRUE(rs.skybox);
    EXPECT_EQ(rs.skybox->name, "NightSky");
    EXPECT_EQ(obj("Sun").getComponent<Light>()->color, Color::fromBytes(110, 110, 110, 110));
    // The ambient value is 90 / 255 in every channel, alpha included.
    EXPECT_EQ(rs.ambientLight, Color(0.3529412f, 0.3529412f, 0.3529412f, 0.3529412f));

    load(0, 4, 1);
    frame();
    EXPECT_TRUE(shown("Navigation"));
    EXPECT_TRUE(shown("ChaseRig"));
    EXPECT_TRUE(shown("Inst2"));
    EXPECT_TRUE(shown("Car1"));
    EXPECT_TRUE(obj("Car1").getComponent<VehicleController>()->enabled());
    EXPECT_EQ(obj("Car1").position(), obj("Start4").position());
}

TEST_F(LevelStartTest, BehaviourButtonsChangeThePresetButNotTheOverlays) {
    PrefsStore::SetInt("ModeChange", 2);
    load(0, 2);
    frame();
    // The button checks need a start from preset 3; otherwise the change to 2 would prove nothing.
    ASSERT_EQ(VehiclePhysics::behavior(), 3);
    e.call(gm(), "DrifrMode");
    EXPECT_EQ(VehiclePhysics::behavior(), 2);
    EXPECT_EQ(PrefsStore::GetInt("ModeChange"), 1);
    // Still the overlays chosen at level start for a stored 2. The button changes the preset and
    // the store, and leaves these two alone.
    EXPECT_FALSE(shown("ControlImg0"));
    EXPECT_TRUE(shown("ControlImg1"));
    e.call(gm(), "SimpleMode");
    EXPECT_EQ(VehiclePhysics::behavior(), 3);
    EXPECT_EQ(PrefsStore::GetInt("ModeChange"), 2);

    // The stored number is not the package's number: steering is stored as 1 but is controller 2,
    // while touch is 0 in both.
    e.call(gm(), "Steering");
    EXPECT_EQ(VehiclePhysics::mobileController(), 2);
    EXPECT_EQ(PrefsStore::GetInt("MyControl"), 1);
    e.call(gm(), "Touch");
    EXPECT_EQ(VehiclePhysics::mobileController(), 0);
    EXPECT_EQ(PrefsStore::GetInt("MyControl"), 0);

    e.call(gm(), "BgmVolume");
    EXPECT_FLOAT_EQ(musicVolume(), 0.4f);
}

TEST_F(LevelStartTest, SpeedCheckWatchesTheChosenVehicleAndLatches) {
    // Mode-2 level 0: the chosen vehicle is shown and at rest, its controller off.
    load(1, 0, 0);
    frame();
    auto& body = *obj("Car0").getComponent<RigidBody>();
    auto& fixed = *obj("Car5").getComponent<RigidBody>();
    // Shown and moving at 72 km/h, so being the wrong vehicle is the one reason left for it to be
    // ignored.
    obj("Car5").setActive(true);
    fixed.setVelocity({0, 0, 20});    // not the chosen vehicle: ignored
    body.setVelocity({0, 0, 2.77f});  // 9.97 km/h
    frame();
    EXPECT_FALSE(shown("Car0/Fast"));
    // The two speeds lie either side of 10 km/h: 2.77 x 3.6 = 9.972 and 2.78 x 3.6 = 10.008.
    body.setVelocity({0, 0, 2.78f});  // 10.01 km/h
    frame();
    EXPECT_TRUE(shown("Car0/Fast"));
    // Back to a standstill: the marker stays on, since the check switches it on and does not take
    // it back.
    body.setVelocity({0, 0, 0});
    frame();
    EXPECT_TRUE(shown("Car0/Fast"));
    EXPECT_FALSE(shown("Car5/Fast"));
}

TEST_F(LevelStartTest, AMissingListEntryEndsTheStepWithAnErrorNamingTheField) {
    load(0, 0);
    // The list is left with one entry, so the first level text can be written and the second,
    // entry 1, raises the error.
    gm().LevelNO.pop_back();  // before the start-up runs
    watch({"Level0"});
    // Two seconds go past the moment when the banner would be requested, so the empty request list
    // below means that its routine never started.
    Timeline t = record(2);
    // The step ends at the level text: no banner routine, no level shown; later frames go on.
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].t, kDt);
    EXPECT_NE(t[0].what.find("error: "), std::string::npos);
    EXPECT_NE(t[0].what.find("GameManager"), std::string::npos);
    EXPECT_NE(t[0].what.find("'LevelNO' has no entry 1"), std::string::npos);
    EXPECT_FALSE(shown("Level0"));
    EXPECT_TRUE(AdService::requests().empty());
    EXPECT_TRUE(shown("Music"));  // steps before the failure stand
}

}  // namespace
