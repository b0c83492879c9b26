// The interface's behaviour in the game's own scenes: the on-screen steering follows the
// chosen control layout, choices mark the option in force, and the keyboard drives the menus
// and the campaign's panels (arrows move the selection, Return presses the panel's main
// button, Escape pauses and resumes).
#include <gtest/gtest.h>

#include "campaign_run.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "scene_contracts.h"

using engine::ChoiceLook;
using engine::Key;
using engine::PrefsStore;
using engine::SceneObject;
using scenetest::at;
using scenetest::kDt;

namespace {

class InterfaceFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        std::vector<engine::BuildEntry> list = scenetest::buildList();
        list[0] = scenecheck::fileEntry("Garage", "garage.json");  // the real one
        list.push_back(scenecheck::fileEntry("MainMenu", "mainmenu.json"));
        e.setBuildList(std::move(list));
    }
    void open(const std::string& scene) {
        ASSERT_TRUE(e.loadSceneNow(scene));
        e.frame(kDt);
    }
    // A key tapped between two frames, as a window delivers it.
    void tap(Key k) {
        input().press(k);
        e.frame(kDt);
        input().release(k);
        e.frame(kDt);
    }
    engine::Input& input() { return e.service<engine::Input>(); }
    bool shown(const std::string& path) { return at(e, path).activeInHierarchy(); }
    bool click(const std::string& path) {
        return at(e, path).getComponent<engine::Button>()->click();
    }
    ChoiceLook look(const std::string& path) {
        return at(e, path).getComponent<engine::Button>()->choice;
    }
    SceneObject* selected() { return engine::EventSystem::of(e).selected(); }

    engine::Engine e;
};

// The checkpoint level 2 starts driving at once, with the HUD up.
void drivingLevel() {
    PrefsStore::SetInt("SelectMode", 1);
    LevelSelectionM2::LevelNo = 1;
}

TEST_F(InterfaceFlow, TheSteeringShownIsTheChosenLayoutFromTheStartAndAfterAChangeInThePause) {
    drivingLevel();
    const std::string race = "Canvas/Hud/RaceControls/";
    for (const bool wheelChosen : {false, true}) {
        SCOPED_TRACE(wheelChosen ? "wheel chosen in the garage" : "buttons (the default)");
        VehiclePhysics::SetMobileController(wheelChosen ? 2 : 0);
        PrefsStore::SetInt("MyControl", 0);  // stored by an earlier run; not what is in force
        open("SampleScene");
        EXPECT_EQ(shown(race + "SteeringWheel"), wheelChosen);
        EXPECT_EQ(shown(race + "Left"), !wheelChosen);
        EXPECT_EQ(shown(race + "Right"), !wheelChosen);
        EXPECT_TRUE(shown(race + "Gas"));
        EXPECT_TRUE(shown(race + "Brake"));
    }
    // Changed in the pause panel: the layout follows at once, the choice shows as marked.
    ASSERT_TRUE(click("Canvas/Hud/PauseButton"));
    e.frame(kDt);
    // The choice marked is the mode in force, whatever an earlier run stored.
    EXPECT_EQ(look("Canvas/Pause/SteeringWheel"), ChoiceLook::On);
    EXPECT_EQ(look("Canvas/Pause/Buttons"), ChoiceLook::Off);
    ASSERT_TRUE(click("Canvas/Pause/Buttons"));
    e.frame(kDt);
    EXPECT_EQ(look("Canvas/Pause/Buttons"), ChoiceLook::On);
    EXPECT_EQ(look("Canvas/Pause/SteeringWheel"), ChoiceLook::Off);
    ASSERT_TRUE(click("Canvas/Pause/Resume"));
    e.frame(kDt);
    EXPECT_FALSE(shown(race + "SteeringWheel"));
    EXPECT_TRUE(shown(race + "Left"));
}

TEST_F(InterfaceFlow, GarageChoicesMarkTheOptionInForce) {
    open("Garage");
    struct Case {
        const char* click;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {nullptr, "Canvas/Options/Mode1", "Canvas/Options/Mode2"},  // an empty store: story mode
        {"Canvas/Options/Mode2", "Canvas/Options/Mode2", "Canvas/Options/Mode1"},
        {nullptr, "Canvas/Options/TouchButtons", "Canvas/Options/SteeringWheel"},
        {"Canvas/Options/SteeringWheel", "Canvas/Options/SteeringWheel",
         "Canvas/Options/TouchButtons"},
        {nullptr, "Canvas/AudioSwitches/MusicOn", "Canvas/AudioSwitches/MusicOff"},
        {"Canvas/AudioSwitches/MusicOff", "Canvas/AudioSwitches/MusicOff",
         "Canvas/AudioSwitches/MusicOn"},
        {"Canvas/AudioSwitches/SoundOff", "Canvas/AudioSwitches/SoundOff",
         "Canvas/AudioSwitches/SoundOn"},
    };
    for (const Case& c : cases) {
        if (c.click) {
            ASSERT_TRUE(click(c.click)) << c.click;
        }
        e.frame(kDt);
        EXPECT_EQ(look(c.on), ChoiceLook::On) << c.on;
        EXPECT_EQ(look(c.off), ChoiceLook::Off) << c.off;
    }
    EXPECT_EQ(PrefsStore::GetInt("SelectMode"), 1);
}

TEST_F(InterfaceFlow, LevelTilesMarkTheFinishedLevelsAndEveryButtonClicks) {
    PrefsStore::SetInt("Level0", 1);
    open("MainMenu");
    ASSERT_TRUE(click("Canvas/Story"));
    e.runFor(0.5, kDt);
    EXPECT_TRUE(shown("Canvas/StoryLevels/Levels/Level1/Done"));
    EXPECT_FALSE(shown("Canvas/StoryLevels/Levels/Level2/Done"));
    EXPECT_FALSE(shown("Canvas/StoryLevels/Levels/Level2/Lock"))
        << "finishing level 1 opens level 2";
    EXPECT_TRUE(shown("Canvas/StoryLevels/Levels/Level3/Lock"));

    // The campaign's buttons click through the one click source, even where the scene wires
    // no sound of their own.
    drivingLevel();
    open("SampleScene");
    auto clicks = [&] {
        int n = 0;
        for (const auto& ev : e.service<engine::AudioSystem>().events())
            n += ev.clip == "button_click";
        return n;
    };
    const int before = clicks();
    ASSERT_TRUE(click("Canvas/Hud/PauseButton"));
    ASSERT_TRUE(click("Canvas/Pause/Resume"));
    EXPECT_EQ(clicks(), before + 2);
}

TEST_F(InterfaceFlow, ArrowsMoveTheGarageSelectionAndReturnPressesIt) {
    open("Garage");
    e.runFor(0.5, kDt);
    EXPECT_EQ(selected(), nullptr);
    tap(Key::RightArrow);  // the first move selects the screen's main button
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->path(), "Canvas/SelectButton");
    tap(Key::UpArrow);
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->path(), "Canvas/BtnLeft");
    tap(Key::RightArrow);
    EXPECT_EQ(selected()->path(), "Canvas/BtnRight");
    tap(Key::Return);  // pages on
    EXPECT_EQ(Garage::_index, 1);
    // A pointer press ends the keyboard's selection: Return then presses the main button.
    input().pointerDown({5, 5});
    e.frame(kDt);
    input().pointerUp();
    e.frame(kDt);
    tap(Key::Return);
    e.runFor(0.1, kDt);
    EXPECT_EQ(e.sceneName(), "Garage")
        << "vehicle 1 is not owned: DRIVE is hidden, nothing happens";
}

TEST_F(InterfaceFlow, ReturnPressesTheMainButtonOfTheCampaignPanels) {
    // The second story level opens on its brief: Return is START.
    LevelSelection::LevelNo = 1;
    open("SampleScene");
    ASSERT_TRUE(scenetest::runUntil(
        e, [&] { return shown("Levels/Level1/IntroCamera/Overlay/Brief"); }, 10));
    tap(Key::Return);
    e.frame(kDt);
    EXPECT_FALSE(at(e, "Levels/Level1/IntroCamera").activeSelf()) << "START was not pressed";

    // The level-complete panel: Return is NEXT, on to the third level.
    at(e, "Canvas/LevelComplete").setActive(true);
    e.frame(kDt);
    tap(Key::Return);
    e.runFor(0.1, kDt);
    EXPECT_EQ(LevelSelection::LevelNo, 2);
}

TEST_F(InterfaceFlow, EscapePausesAndResumesAndArrowsDoNotLeaveTheRoad) {
    drivingLevel();
    open("SampleScene");
    e.runFor(0.5, kDt);
    tap(Key::LeftArrow);  // steering, not the HUD's selection
    EXPECT_EQ(selected(), nullptr);
    tap(Key::Escape);
    EXPECT_TRUE(shown("Canvas/Pause"));
    tap(Key::DownArrow);  // now the pause panel's buttons take the arrows
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->path(), "Canvas/Pause/Resume");
    tap(Key::Escape);
    EXPECT_FALSE(shown("Canvas/Pause"));
}

}  // namespace
