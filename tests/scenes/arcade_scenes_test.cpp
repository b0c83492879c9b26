// The arcade mode's scenes as the game loads them: the start menu ("CS_StartMenu") and the
// road ("CS_Road"). Both files load cleanly with their wiring in place and hold what the run
// needs; the times of day change at every start; the sound setting made in the menu carries
// into the run; the pause buttons work; leaving the road ends the run once; and a whole visit
// plays through: skip the intro, buy a car, start, drive a run with turns and pick-ups up to a
// level-up, crash, see the score saved, and go back to the landscape garage.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "app/types.h"
#include "arcade/LaneBlock.h"
#include "arcade/LaneGameController.h"
#include "arcade/LaneLoadLevel.h"
#include "arcade/LanePlayer.h"
#include "arcade/LaneShop.h"
#include "arcade/LaneSwitchObjects.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "scene_contracts.h"
#include "support/fresh_session.h"

using engine::PrefsStore;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using LaneRun::LaneGameController;
using LaneRun::LanePlayer;

namespace {

constexpr double kDt = 1.0 / 64;
const std::vector<std::string> kArcadeScenes{"CS_StartMenu", "CS_Road"};
const std::set<std::string> kReachable{"CS_StartMenu", "CS_Road", "Garage"};

std::string fileOf(const std::string& scene) {
    return scene == "CS_Road" ? "cs_road.json" : "cs_startmenu.json";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Taps the road's touch area when the car reaches the middle of the next corner ahead, as a
// player who never misses would; stops after `maxTurns`.
struct CornerDriver {
    int maxTurns = 0;
    int turns = 0;
    const SceneObject* lastCorner = nullptr;

    // The corner ahead on the car's heading, or null.
    static const SceneObject* cornerAhead(engine::Engine& e, const SceneObject& car, float heading,
                                          float& along) {
        const float rad = heading * 3.14159265f / 180.f;
        const Vec3 fwd(std::sin(rad), 0, std::cos(rad));
        const Vec3 side(fwd.z, 0, -fwd.x);
        const SceneObject* best = nullptr;
        for (const auto& r : e.roots()) {
            if (r->removalPending() || !r->find("KerbFar")) continue;
            const Vec3 d = r->position() - car.position();
            const float a = d.x * fwd.x + d.z * fwd.z;
            if (std::fabs(d.x * side.x + d.z * side.z) > 0.5f || a < -0.5f) continue;
            if (!best || a < along) best = r.get(), along = a;
        }
        return best;
    }

    // Called before each frame: queues a tap when this frame's move would carry the car past
    // the corner's middle.
    void beforeFrame(engine::Engine& e, const LaneGameController& gc) {
        if (turns >= maxTurns) return;
        SceneObject* car = gc.activeCar();
        if (!car) return;
        const auto& player = *car->getComponent<LanePlayer>();
        float along = 0;
        const SceneObject* corner = cornerAhead(e, *car, player.turnDirection, along);
        if (!corner || corner == lastCorner) return;
        const float step = player.speed * static_cast<float>(kDt) * e.timeScale();
        if (along > step / 2) return;
        auto& input = e.service<engine::Input>();
        input.pointerDown(Vec2(360, 300));  // the middle of the lower screen: the touch area
        input.pointerUp();
        lastCorner = corner;
        ++turns;
    }
};

class ArcadeScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        app::registerAllTypes(testsupport::session().types());
        testsupport::session().seedRandom(11);
        e.setBuildList({scenecheck::fileEntry("CS_StartMenu", "cs_startmenu.json"),
                        scenecheck::fileEntry("CS_Road", "cs_road.json"),
                        {"Garage", [](engine::Engine&, std::string&) { return true; }}});
        auto& device = e.service<engine::Device>();
        device.setOpenerEnabled(false);
        device.setPlatformName("Android");
        device.setOrientation(engine::ScreenOrientation::Portrait);  // as the garage leaves it
        e.service<engine::Input>().screenSize = Vec2(720, 1280);
        e.setTimeScale(1);
    }

    SceneObject& at(const std::string& path) {
        SceneObject* o = e.findPath(path);
        if (!o) throw std::runtime_error("no object at '" + path + "'");
        return *o;
    }
    std::string text(const std::string& path) {
        return at(path).getComponent<engine::TextLabel>()->text;
    }

    // A tap in the middle of the element: down for one frame, up in the next (a button clicks
    // on the way up).
    void tap(const std::string& path) {
        const engine::Rect r = at(path).getComponent<engine::UiRect>()->screenRect();
        tapAt(r.center());
    }
    void tapAt(Vec2 p) {
        auto& input = e.service<engine::Input>();
        input.pointerDown(p);
        e.frame(kDt);
        input.pointerUp();
        e.frame(kDt);
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const double end = e.time().time + seconds;
        while (!done()) {
            if (e.time().time > end) return false;
            e.frame(kDt);
        }
        return true;
    }
    LaneGameController& controller() {
        return *at("GameController").getComponent<LaneGameController>();
    }

    // A tap that skips the start menu's intro (the menu is below the screen until then, so
    // the tap presses nothing).
    void skipIntro() {
        tapAt(Vec2(360, 640));
        ASSERT_FALSE(e.loadPending());
    }

    std::vector<std::string> problems() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.level != engine::log::Level::Info) out.push_back(l.text);
        return out;
    }

    engine::log::Capture log;
    engine::Engine e;
};

TEST_F(ArcadeScenes, BothScenesLoadWithTheirWiringAndTagsInPlace) {
    struct Case {
        std::string scene;
        std::vector<std::pair<std::string, size_t>> tags;  // tag, objects carrying it
    };
    const Case cases[] = {
        {"CS_StartMenu", {{"MainCamera", 1}, {"Music", 1}, {"Sound", 1}}},
        {"CS_Road", {{"GameController", 1}, {"MainCamera", 1}, {"Music", 1}, {"Player", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        engine::Engine fresh;
        ASSERT_EQ(scenecheck::load(fresh, fileOf(c.scene), c.scene), "");
        EXPECT_EQ(joined(scenecheck::wiring(fresh)), "");
        EXPECT_EQ(joined(scenecheck::emptyListEntries(fresh)), "");
        for (const auto& [tag, count] : c.tags)
            EXPECT_EQ(scenecheck::tagged(fresh, tag).size(), count) << tag;
        // Every scene change the mode's buttons ask for leads to a scene of the game.
        fresh.forEachObject([&](SceneObject& o) {
            for (auto* l : o.getComponents<LaneRun::LaneLoadLevel>()) {
                if (l->levelName.empty()) continue;
                EXPECT_TRUE(kReachable.count(l->levelName)) << o.path() << " " << l->levelName;
            }
        });
        fresh.runFrames(3, kDt);
    }
    EXPECT_EQ(joined(problems()), "");
}

TEST_F(ArcadeScenes, RoadSceneHoldsWhatTheRunNeeds) {
    // The shop's items, in their order, name the cars of the road scene.
    ASSERT_TRUE(e.loadSceneNow("CS_StartMenu"));
    std::vector<std::string> shopNames;
    for (const auto& item : at("ShopKeeper").getComponent<LaneRun::LaneShop>()->shopItems)
        shopNames.push_back(item.itemButton->find("Name")->getComponent<engine::TextLabel>()->text);

    ASSERT_TRUE(e.loadSceneNow("CS_Road"));
    const LaneGameController& gc = controller();
    EXPECT_EQ(joined(scenecheck::unsetFields(
                  gc, {"cameraObject", "adsspanel", "playerObjects", "groundObject",
                       "groundDetails", "nextRoadSection", "roadStraight", "roadTurn", "itemDrops",
                       "scoreText", "levelUpMessages", "messageObject", "gameCanvas", "pauseCanvas",
                       "gameOverCanvas", "victoryCanvas", "pausebtn"})),
              "");
    EXPECT_TRUE(kReachable.count(gc.mainMenuLevelName));
    EXPECT_EQ(gc.defaultRoadSize, 3);

    ASSERT_EQ(gc.playerObjects.size(), shopNames.size());
    for (size_t i = 0; i < gc.playerObjects.size(); ++i) {
        const SceneObject& car = *gc.playerObjects[i];
        SCOPED_TRACE(car.path());
        EXPECT_EQ(car.tag(), "Player");
        const auto* player = car.getComponent<LanePlayer>();
        ASSERT_NE(player, nullptr);
        EXPECT_GE(player->wheels.size(), 2u);
        EXPECT_EQ(player->camss.size(), 2u);
        ASSERT_NE(car.getComponent<engine::RigidBody>(), nullptr);
        EXPECT_TRUE(car.getComponent<engine::RigidBody>()->isKinematic);
        EXPECT_NE(car.getComponent<engine::Collider>(), nullptr);
        EXPECT_EQ(car.activeSelf(), i == 0)
            << "only the first car is shown before the controller chooses";
    }

    // The interfaces' texts where the controller looks for them.
    for (const char* path : {"Canvas/GameOver/Base/TextScore", "Canvas/GameOver/Base/TextHighScore",
                             "Canvas/Victory/Base/TextScore", "Canvas/Victory/Base/TextHighScore",
                             "Message/Base/Text"})
        EXPECT_NE(at(path).getComponent<engine::TextLabel>(), nullptr) << path;

    // Everything copied onto the road removes itself behind the camera, or the scene fills up;
    // details need a renderer to be measured; blocks message tags that exist.
    std::vector<const SceneObject*> copied{gc.roadStraight.get(), gc.roadTurn.get()};
    for (const auto& d : gc.itemDrops) copied.push_back(d.droppedObject.get());
    for (const auto& d : gc.groundDetails) {
        copied.push_back(d.get());
        EXPECT_NE(d->getComponentInChildren<engine::MeshRenderer>(true), nullptr) << d->path();
    }
    for (const SceneObject* t : copied) {
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->getComponent("LaneRemoveAfterDistance"), nullptr) << t->path();
    }
    e.forEachObject([&](SceneObject& o) {
        for (const auto* b : o.getComponents<LaneRun::LaneBlock>()) {
            EXPECT_NE(o.getComponent<engine::Collider>(), nullptr) << o.path();
            for (const auto& fn : b->touchFunctions)
                EXPECT_FALSE(scenecheck::tagged(e, fn.targetTag).empty())
                    << o.path() << " -> " << fn.targetTag;
        }
    });
}

TEST_F(ArcadeScenes, EachStartShowsTheNextTimeOfDay) {
    const std::vector<std::string> variants{"Day", "Sunset", "Night"};
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(e.loadSceneNow("CS_StartMenu"));
        e.frame(kDt);
        const std::string& expected = variants[static_cast<size_t>(start % 3)];
        for (const auto& v : variants)
            EXPECT_EQ(at("Environment/" + v).activeSelf(), v == expected) << v;
        // Only the variant shown lights the scene.
        const auto* lighting = at("Environment/" + expected).getComponent<engine::SceneLighting>();
        EXPECT_EQ(e.service<engine::RenderSettings>().ambientLight, lighting->ambientLight);
        EXPECT_EQ(PrefsStore::GetInt("TimesOfDay"), (start + 1) % 3);
    }
}

TEST_F(ArcadeScenes, SoundSettingCarriesIntoTheRunAndThePauseButtonsWork) {
    ASSERT_TRUE(e.loadSceneNow("CS_StartMenu"));
    e.frame(kDt);
    skipIntro();
    tap("Canvas/Menu/TopBar/SoundToggle");
    EXPECT_EQ(at("Sound").getComponent<engine::AudioSource>()->volume(), 0.f);
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume", -1), 0.f);

    ASSERT_TRUE(e.loadSceneNow("CS_Road"));
    const double start = e.time().time;
    e.frame(kDt);
    EXPECT_EQ(at("GameController").getComponent<engine::AudioSource>()->volume(), 0.f)
        << "the run's sounds play at the stored setting";
    EXPECT_EQ(at("Canvas/Pause/Base/SoundToggle").getComponent<engine::Image>()->color.a, 0.5f);

    // The pause button comes up 3.5 s into the run; the car is still on the start straight.
    SceneObject& pauseButton = at("Canvas/Game/PauseButton");
    ASSERT_TRUE(runUntil([&] { return pauseButton.activeSelf(); }, 4));
    EXPECT_NEAR(e.time().time - start, 3.5, kDt);
    auto& player = *controller().activeCar()->getComponent<LanePlayer>();

    tap("Canvas/Game/PauseButton");
    EXPECT_TRUE(at("Canvas/Pause").activeSelf());
    EXPECT_TRUE(at("Canvas/AdsPanel").activeSelf());
    EXPECT_FALSE(at("Canvas/Game").activeSelf());
    EXPECT_EQ(player.speed, 0.f);
    e.runFor(2, kDt);  // the advert panel's interstitial and banner
    EXPECT_EQ(
        AdService::operations(),
        (std::vector<std::string>{"ShowBannerBottom", "HideAllBanners", "ShowBannerBottom",
                                  "HideAllBanners", "ShowInterstitial", "ShowRectangleBannerTop"}));

    tap("Canvas/Pause/Base/Resume");
    EXPECT_FALSE(at("Canvas/Pause").activeSelf());
    EXPECT_TRUE(at("Canvas/Game").activeSelf());
    EXPECT_EQ(player.speed, 5.f);
    EXPECT_EQ(joined(problems()), "");
}

// Paused from the keys or a pad (before the on-screen button is up), the run stands still
// until it is resumed: the car's own speed change at 3 s does not drive it on.
TEST_F(ArcadeScenes, EscapeOrPadBPausesTheRunForReal) {
    for (const engine::Key key : {engine::Key::Escape, engine::Key::Pad1}) {
        SCOPED_TRACE(engine::keyName(key));
        ASSERT_TRUE(e.loadSceneNow("CS_Road"));
        e.runFor(1, kDt);
        auto& input = e.service<engine::Input>();
        input.press(key);
        e.frame(kDt);
        input.release(key);
        ASSERT_TRUE(controller().isPaused);
        SceneObject* car = controller().activeCar();
        ASSERT_NE(car, nullptr);
        const Vec3 at = car->position();
        e.runFor(12, kDt);
        ASSERT_EQ(controller().activeCar(), car) << "the car is still there";
        EXPECT_LT(glm::length(car->position() - at), 0.01f);
        EXPECT_FALSE(controller().isGameOver);
        input.press(key);  // the same key resumes
        e.frame(kDt);
        input.release(key);
        e.frame(kDt);
        EXPECT_FALSE(controller().isPaused);
        EXPECT_EQ(car->getComponent<LanePlayer>()->speed, 5.f);
        e.runFor(0.5, kDt);
        EXPECT_GT(glm::length(car->position() - at), 1.f) << "drives on once resumed";
    }
}

TEST_F(ArcadeScenes, TurningOffTheStraightHitsTheKerbAndEndsTheRunOnce) {
    PrefsStore::SetInt("Money", 40);
    ASSERT_TRUE(e.loadSceneNow("CS_Road"));
    e.runFor(1, kDt);
    const SceneObject* car = controller().activeCar();
    ASSERT_NE(car, nullptr);
    tapAt(Vec2(360, 300));  // turns towards +x in the middle of the start straight

    ASSERT_TRUE(runUntil([&] { return !e.findPath("Car0"); }, 3));
    EXPECT_LT(e.time().time, 3.0) << "the side kerb stops the car before the first coin";
    ASSERT_TRUE(runUntil([&] { return at("Canvas/GameOver").activeSelf(); }, 3));
    e.runFor(1, kDt);
    EXPECT_EQ(text("Canvas/GameOver/Base/TextScore"), "SCORE 0");
    EXPECT_EQ(PrefsStore::GetInt("Money"), 40);
    EXPECT_EQ(controller().score, 0);
    EXPECT_EQ(joined(problems()), "");
}

TEST_F(ArcadeScenes, AVisitFromTheStartMenuThroughARunBackToTheGarage) {
    PrefsStore::SetInt("Money", 1500);
    ASSERT_TRUE(e.loadSceneNow("CS_StartMenu"));
    e.frame(kDt);
    EXPECT_EQ(text("Canvas/Menu/TapToStart/Prompt"), "TAP TO START");
    EXPECT_EQ(text("Canvas/Menu/TopBar/Money"), "1500$");
    SceneObject& music = at("Music");

    // During the intro the menu waits below the screen: the tap only skips the intro.
    tapAt(Vec2(360, 580));
    EXPECT_FALSE(e.loadPending());
    EXPECT_EQ(at("Main Camera").position(), Vec3(0, 3, -7));
    EXPECT_EQ(at("Canvas/Menu").getComponent<engine::UiRect>()->anchoredPosition, Vec2(0, 0));

    // Buy the second car with 1000 of the 1500; it becomes the chosen one.
    tap("Canvas/Menu/ShopButton");
    ASSERT_TRUE(at("Canvas/Shop").activeSelf());
    tap("Canvas/Shop/Items/Car1");
    EXPECT_EQ(text("Canvas/Menu/TopBar/Money"), "500$");
    EXPECT_FALSE(at("Canvas/Shop/Items/Car1/TextPrice").activeSelf());
    EXPECT_EQ(PrefsStore::GetInt("CurrentPlayer"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Car1Unlock"), 1);
    tap("Canvas/Shop/Close");
    EXPECT_FALSE(at("Canvas/Shop").activeSelf());

    // Tap to start: the screen fades and the road loads a second later.
    tap("Canvas/Menu/TapToStart");
    EXPECT_NE(e.find("Transition(Clone)"), nullptr);
    ASSERT_TRUE(runUntil([&] { return e.sceneName() == "CS_Road"; }, 2));
    EXPECT_EQ(scenecheck::tagged(e, "Music"), std::vector<SceneObject*>{&music})
        << "one music plays on";
    EXPECT_TRUE(music.getComponent<engine::AudioSource>()->isPlaying());
    e.frame(kDt);
    LaneGameController& gc = controller();
    EXPECT_EQ(gc.activeCar(), e.findPath("Car1"));
    EXPECT_FALSE(at("Car0").activeSelf());
    EXPECT_FALSE(at("Car2").activeSelf());

    // Six corners taken, picking up everything on the way: the score passes a level-up.
    CornerDriver driver{6};
    std::vector<int> scoreAtTurn;
    ASSERT_TRUE(runUntil(
        [&] {
            const int before = driver.turns;
            driver.beforeFrame(e, gc);
            if (driver.turns != before) scoreAtTurn.push_back(gc.score);
            return driver.turns == driver.maxTurns && gc.activeCar() == nullptr;
        },
        90));
    ASSERT_EQ(scoreAtTurn.size(), 6u);
    EXPECT_GE(scoreAtTurn.front(), 300) << "the start straight's three coins";
    for (size_t i = 1; i < scoreAtTurn.size(); ++i)
        EXPECT_GT(scoreAtTurn[i], scoreAtTurn[i - 1]) << i;
    const int score = gc.score;
    EXPECT_GE(score, 500);
    EXPECT_FLOAT_EQ(e.timeScale(), 1 + 0.1f * static_cast<float>(score / 500))
        << "one level-up per 500";

    // Without a seventh turn the car ran into the corner's kerb; the run ends 2 s later.
    ASSERT_TRUE(runUntil([&] { return at("Canvas/GameOver").activeSelf(); }, 3));
    e.runFor(1, kDt);
    EXPECT_EQ(text("Canvas/GameOver/Base/TextScore"), "SCORE " + std::to_string(score));
    EXPECT_EQ(text("Canvas/GameOver/Base/TextHighScore"), "HIGH SCORE " + std::to_string(score));
    EXPECT_EQ(PrefsStore::GetInt("Money"), 500 + score);
    EXPECT_EQ(PrefsStore::GetInt("CS_Road_HighScore"), score);

    // Back to the menu, then the garage in landscape.
    tap("Canvas/GameOver/Base/Menu");
    ASSERT_TRUE(runUntil([&] { return e.sceneName() == "CS_StartMenu"; }, 2));
    EXPECT_EQ(e.timeScale(), 1.f) << "the loader puts the speed back";
    e.frame(kDt);
    skipIntro();
    EXPECT_EQ(text("Canvas/Menu/TopBar/Money"), std::to_string(500 + score) + "$");
    tap("Canvas/Menu/GarageButton");
    EXPECT_EQ(e.service<engine::Device>().orientation(), engine::ScreenOrientation::LandscapeLeft);
    ASSERT_TRUE(runUntil([&] { return e.sceneName() == "Garage"; }, 2));

    std::vector<std::string> loads;
    for (const auto& l : e.loadHistory()) loads.push_back(l.name);
    EXPECT_EQ(loads,
              (std::vector<std::string>{"CS_StartMenu", "CS_Road", "CS_StartMenu", "Garage"}));
    EXPECT_EQ(AdService::operations(),
              (std::vector<std::string>{"ShowBannerBottom", "HideAllBanners", "ShowBannerBottom",
                                        "ShowBannerBottom"}));
    EXPECT_EQ(joined(problems()), "");
}

TEST_F(ArcadeScenes, DocumentedRunPlaysAsWritten) {
    const std::filesystem::path dir = std::filesystem::path(GS_SOURCE_DIR) / "docs/examples";
    app::ScenarioOptions options;
    options.script = dir / "arcade-run.script";
    options.buildList = dir / "arcade-run.build.json";
    std::ostringstream out, err;
    EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
}

}  // namespace

// The road scene with what its controller builds at start-up and per straight run set far past
// any real road (2^31 - 1 sections grew to gigabytes): refused at load, the field named.
TEST_F(ArcadeScenes, RoadBudgetsRefuseAControllerThatWouldBuildWithoutEnd) {
    std::string error;
    auto doc = engine::readSceneFile(scenecheck::scenesDir() / "cs_road.json", error);
    ASSERT_TRUE(doc) << error;
    ASSERT_TRUE(engine::validateScene(e, *doc, error)) << error;
    struct Case {
        const char* field;
        nlohmann::json value;
        const char* said;
    };
    const Case cases[] = {
        {"precreateRoads", 2147483647, "expected a value from 0 to 200 (a scene budget)"},
        {"roadSectionLength", {1, 1e9}, "expected values from 0 to 50 (a scene budget)"},
    };
    for (const Case& c : cases) {
        nlohmann::json j = *doc->root;
        std::string path;
        std::function<bool(nlohmann::json&, const std::string&)> patch =
            [&](nlohmann::json& o, const std::string& at) {
                const std::string here =
                    at.empty() ? o.value("name", "") : at + "/" + o.value("name", "");
                if (o.contains("components"))
                    for (auto& comp : o["components"])
                        if (comp.value("type", "") == "LaneGameController") {
                            comp["fields"][c.field] = c.value;
                            path = here;
                            return true;
                        }
                if (o.contains("children"))
                    for (auto& child : o["children"])
                        if (patch(child, here)) return true;
                return false;
            };
        for (auto& o : j["objects"])
            if (patch(o, "")) break;
        ASSERT_FALSE(path.empty());
        engine::SceneDocument bad{doc->file, doc->name, std::make_shared<nlohmann::json>(j)};
        EXPECT_FALSE(engine::validateScene(e, bad, error)) << c.field;
        const std::string want =
            "object '" + path + "': field 'LaneGameController." + c.field + "': " + c.said;
        EXPECT_NE(error.find(want), std::string::npos) << error;
    }
}
