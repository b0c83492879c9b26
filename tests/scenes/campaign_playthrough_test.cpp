// The campaign played headless by the demo driver from a given save: every mode-1 level from
// index 0 to 4 as the selection screen starts them (intro skipped or waited out, the walk to
// the car, the drive to the finish, the reward, the finished-level key, the way on, "next"),
// then every mode-2 level through its checkpoints to its finish. The store, the sounds and
// the advert requests are read along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "campaign_run.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"

using engine::PrefsStore;
using engine::SceneObject;
using scenetest::at;
using scenetest::runUntil;

namespace {

// What one level came to, in the terms a player would tell it.
struct LevelRun {
    int level = 0;
    std::string drove;    // the vehicle that crossed the finish
    bool walked = false;  // the hand-over line "1" was written on the way
    int reward = 0;       // coins gained by the time the way on shows
    int key = 0;          // the finished-level key
    std::string wayOn;    // what the demo pressed "next" on
    std::string then;     // the scene loaded next, with the selection it holds
    int interstitials = 0;
    float timeScale = 0;  // at the end of the level
    friend bool operator==(const LevelRun&, const LevelRun&) = default;
};

std::ostream& operator<<(std::ostream& os, const LevelRun& r) {
    return os << "\n  {" << r.level << ", " << r.drove << ", walked " << r.walked << ", +"
              << r.reward << ", key " << r.key << ", " << r.wayOn << ", " << r.then << ", ads "
              << r.interstitials << ", scale " << r.timeScale << "}";
}

class CampaignPlaythrough : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        logs = std::make_unique<engine::log::Capture>();
        e.setBuildList(scenetest::buildList());
        DemoDriver::demoMode = true;
    }

    Gamemanager& gm() { return *at(e, "GameManager").getComponent<Gamemanager>(); }
    SceneObject* drivenVehicle() {
        for (const auto& v : gm().player)
            if (v->activeInHierarchy() && v->getComponent<VehicleController>()->enabled())
                return v.get();
        return nullptr;
    }
    int interstitialsSince(size_t from) const {
        const auto& ads = AdService::requests();
        return static_cast<int>(
            std::count_if(ads.begin() + static_cast<long>(from), ads.end(),
                          [](const AdRequest& a) { return a.operation == "ShowInterstitial"; }));
    }
    bool logged(size_t from, const std::string& text) const {
        const auto& lines = logs->lines();
        return std::any_of(lines.begin() + static_cast<long>(from), lines.end(),
                           [&](const engine::log::Line& l) { return l.text == text; });
    }
    std::vector<std::string> problems() const {
        std::vector<std::string> out;
        for (const auto& l : logs->lines())
            if (l.level != engine::log::Level::Info) out.push_back(l.text);
        return out;
    }
    // Waits for the demo's "next" and names the scene it leads to.
    std::string nextScene(int (*selection)(), double limit = 10) {
        const size_t loads = e.loadHistory().size();
        if (!runUntil(
                e, [&] { return e.loadHistory().size() > loads; }, limit))
            return "nothing";
        return e.loadHistory().back().name + " " + std::to_string(selection());
    }

    engine::Engine e;
    std::unique_ptr<engine::log::Capture> logs;
};

TEST_F(CampaignPlaythrough, DemoPlaysTheFiveStoryLevelsFromTheSave) {
    PrefsStore::SetInt("TotalCash", 250);
    PrefsStore::SetInt("Vehicle0", 1);
    PrefsStore::SetInt("Vehicle2", 1);
    PrefsStore::SetInt("ModeChange", 1);
    PrefsStore::SetInt("SelectMode", 0);
    Garage::_index = 2;  // the garage's pick; level index 1 brings its own van
    LevelSelection::LevelNo = 0;
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));

    std::vector<LevelRun> runs;
    bool doorOpened = false, barrierLifted = false;
    float zoneDrag = 0;
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE("level index " + std::to_string(n));
        ASSERT_EQ(e.sceneName(), "SampleScene");
        ASSERT_EQ(LevelSelection::LevelNo, n);
        LevelRun run;
        run.level = n;
        const int cash = PrefsStore::GetInt("TotalCash");
        const size_t ads = AdService::requests().size();
        const size_t lines = logs->lines().size();
        const std::string key = "Level" + std::to_string(n);

        SceneObject* car = nullptr;
        ASSERT_TRUE(runUntil(
            e,
            [&] {
                if (SceneObject* v = drivenVehicle()) {
                    car = v;
                    // The finish itself raises the drag to 8; anything below that came from the
                    // road.
                    const float drag = v->getComponent<engine::RigidBody>()->drag;
                    if (drag < 8) zoneDrag = std::max(zoneDrag, drag);
                }
                return PrefsStore::GetInt(key) == 1;
            },
            90))
            << "no finish";
        run.drove = car ? car->name() : "none";
        run.walked = logged(lines, "1");
        if (n == 2) {
            auto* door = at(e, "Levels/Level2/Station/Door").getComponent<engine::Animator>();
            doorOpened =
                door->enabled() &&
                at(e, "Levels/Level2/Prisoners/P0").getComponent<WaypointMover>()->movementSpeed ==
                    0;
        }
        if (n == 4) barrierLifted = at(e, "Levels/Level4/Gate/Open").activeSelf();

        // Level index 1 ends on its finish scene with its own way on; the others on the panel.
        SceneObject& wayOn = at(e, n == 1 ? "Canvas/MoveOn" : "Canvas/LevelComplete");
        ASSERT_TRUE(runUntil(
            e, [&] { return wayOn.activeInHierarchy(); }, 20))
            << "no way on";
        run.wayOn = wayOn.name();
        run.reward = PrefsStore::GetInt("TotalCash") - cash;
        run.key = PrefsStore::GetInt(key);
        // Level index 0's bonus line, and level index 1's finish scene behind its way on.
        const std::string bonus =
            at(e, "Canvas/LevelComplete/Bonus").getComponent<engine::TextLabel>()->text;
        EXPECT_EQ(bonus, n == 0 ? "1000$" : "");
        EXPECT_EQ(gm().finishscene[1]->activeSelf(), n == 1);
        run.timeScale = e.timeScale();
        run.interstitials = interstitialsSince(ads);
        run.then = nextScene([]() -> int { return LevelSelection::LevelNo; });
        runs.push_back(run);
    }

    const std::vector<LevelRun> expected = {
        {0, "Vehicle2", true, 1500, 1, "LevelComplete", "SampleScene 1", 1, 1},
        {1, "Vehicle5", false, 500, 1, "MoveOn", "SampleScene 2", 1, 1},
        {2, "Vehicle2", true, 500, 1, "LevelComplete", "SampleScene 3", 1, 1},
        {3, "Vehicle2", true, 500, 1, "LevelComplete", "SampleScene 4", 1, 1},
        {4, "Vehicle2", false, 500, 1, "LevelComplete", "Loading 1 4", 1, 1},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 250 + 1500 + 4 * 500);
    EXPECT_TRUE(doorOpened) << "the guard and the bus should have set off the station";
    EXPECT_TRUE(barrierLifted) << "the escort should have lifted the barrier";
    EXPECT_EQ(zoneDrag, 1.f) << "the drag zone should have held the car back";
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(CampaignPlaythrough, DemoDrivesTheCheckpointLevelsToTheirFinish) {
    PrefsStore::SetInt("TotalCash", 0);
    PrefsStore::SetInt("ModeChange", 2);  // mode 2 starts in the drift behaviour regardless
    PrefsStore::SetInt("SelectMode", 1);
    Garage::_index = 1;
    LevelSelectionM2::LevelNo = 0;
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    auto& audio = e.service<engine::AudioSystem>();

    const size_t levels = gm().levelsM2.size();
    for (size_t m = 0; m < levels; ++m) {
        SCOPED_TRACE("mode-2 level " + std::to_string(m));
        ASSERT_EQ(LevelSelectionM2::LevelNo, static_cast<int>(m));
        const int cash = PrefsStore::GetInt("TotalCash");
        const size_t ads = AdService::requests().size();
        audio.clearEvents();
        const std::string level = "LevelsM2/M2Level" + std::to_string(m);
        const size_t checkpoints = at(e, level + "/CheckPoints").childCount();
        ASSERT_GT(checkpoints, 0u);

        const std::string key = "LevelM2" + std::to_string(m);
        ASSERT_TRUE(runUntil(
            e, [&] { return PrefsStore::GetInt(key) == 1; }, 90))
            << "no finish";
        EXPECT_EQ(PrefsStore::GetInt("ModeChange"), 1);
        EXPECT_EQ(VehiclePhysics::behavior(), VehiclePhysics::BehaviorDrift);
        e.frame(scenetest::kDt);  // the checkpoints taken go at the end of their frame
        EXPECT_EQ(at(e, level + "/CheckPoints").childCount(), 0u) << "a checkpoint was missed";
        const auto plays =
            std::count_if(audio.events().begin(), audio.events().end(), [](const auto& ev) {
                return ev.kind == engine::AudioEventKind::Play && ev.clip == "checkpoint";
            });
        EXPECT_EQ(plays, static_cast<long>(checkpoints) + 1);  // each checkpoint and the finish

        ASSERT_TRUE(runUntil(
            e, [&] { return gm().panels[0]->activeSelf(); }, 10));
        EXPECT_EQ(PrefsStore::GetInt("TotalCash"), cash + 500);
        SceneObject& car = *gm().player[1];
        EXPECT_TRUE(car.getComponent<engine::RigidBody>()->isKinematic);
        EXPECT_LT(glm::length(car.position() - gm().finishPosM2[m]->position()), 1.5f)
            << "glides onto its spot";
        EXPECT_EQ(interstitialsSince(ads), 1);
        EXPECT_EQ(nextScene([]() -> int { return LevelSelectionM2::LevelNo; }),
                  m + 1 < levels ? "SampleScene " + std::to_string(m + 1)
                                 : "Loading 1 " + std::to_string(m));
    }
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), static_cast<int>(500 * levels));
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(CampaignPlaythrough, OutsideDemoModeTheDriverKeepsItsHandsOff) {
    DemoDriver::demoMode = false;
    PrefsStore::SetInt("SelectMode", 0);
    LevelSelection::LevelNo = 4;  // the vehicle can be driven from the start
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    e.runFor(4, scenetest::kDt);
    SceneObject& car = *gm().player[0];
    ASSERT_TRUE(car.getComponent<VehicleController>()->enabled());
    EXPECT_LT(car.getComponent<VehicleController>()->speed(), 1.f);
    EXPECT_EQ(at(e, "Demo").getComponent<DemoDriver>()->activity(), "idle");

    // Switched on by its operation, as a script would, it drives off.
    at(e, "Demo").getComponent<DemoDriver>()->StartDemo();
    e.runFor(3, scenetest::kDt);
    EXPECT_GT(car.getComponent<VehicleController>()->speed(), 20.f);
    EXPECT_EQ(at(e, "Demo").getComponent<DemoDriver>()->activity(), "driving");
}

TEST(CampaignScenario, DocumentedDemoLevelRunsAsWritten) {
    app::ScenarioOptions options;
    options.script = std::filesystem::path(GS_SOURCE_DIR) / "docs/examples/campaign.script";
    options.buildList = std::filesystem::path(GS_SOURCE_DIR) / "scenes/build_list.json";
    std::ostringstream out, err;
    EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
}

}  // namespace
