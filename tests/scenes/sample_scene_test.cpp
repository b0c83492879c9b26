// The campaign scene file as the game loads it: it validates, the controller's lists hold
// every entry the campaign reads, the vehicles can be driven and finish once per volume,
// each level carries its volumes and a route that leads through them, the props have what
// their components reach for, and every wired call names an operation that exists.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign_run.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "flow/MainPlayer.h"
#include "flow/Timmmer.h"
#include "flow/speedd.h"
#include "flow/stationDoor.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/button.h"
#include "scene_contracts.h"

using engine::SceneObject;
using scenetest::at;

namespace {

class SampleSceneFile : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        logs = std::make_unique<engine::log::Capture>();
        e.setBuildList(scenetest::buildList());
        ASSERT_TRUE(e.loadSceneNow("SampleScene"));
        gm = at(e, "GameManager").getComponent<Gamemanager>();
        ASSERT_NE(gm, nullptr);
    }
    // The first trigger collider tagged `tag` under `root` (itself included), or null.
    static engine::BoxCollider* volume(SceneObject& root, const std::string& tag) {
        if (root.compareTag(tag))
            if (auto* c = root.getComponent<engine::BoxCollider>(); c && c->isTrigger) return c;
        for (const auto& child : root.children())
            if (auto* c = volume(*child, tag)) return c;
        return nullptr;
    }
    static bool inside(const engine::BoxCollider& box, engine::Vec3 world) {
        const engine::Vec3 p = box.object().inverseTransformPoint(world) - box.center;
        return std::abs(p.x) <= box.size.x / 2 && std::abs(p.z) <= box.size.z / 2;
    }
    // Whether the polyline through `route`'s children (at the volume's height) crosses it.
    static bool routeCrosses(const SceneObject& route, const engine::BoxCollider& box) {
        for (size_t i = 0; i + 1 < route.childCount(); ++i) {
            engine::Vec3 a = route.child(i)->position(), b = route.child(i + 1)->position();
            for (int k = 0; k <= 40; ++k) {
                engine::Vec3 p = a + (b - a) * (k / 40.f);
                p.y = box.object().position().y + box.center.y;
                if (inside(box, p)) return true;
            }
        }
        return false;
    }

    engine::Engine e;
    std::unique_ptr<engine::log::Capture> logs;
    Gamemanager* gm = nullptr;
};

TEST_F(SampleSceneFile, ValidatesAndLoadsWithoutAnError) {
    std::string error;
    auto doc = engine::readSceneFile(scenetest::sampleSceneFile(), error);
    ASSERT_TRUE(doc) << error;
    EXPECT_TRUE(engine::validateScene(e, *doc, error)) << error;
    EXPECT_EQ(e.sceneName(), "SampleScene");
    EXPECT_EQ(e.sceneIndex(), scenetest::kSampleSceneIndex);
    e.frame(scenetest::kDt);  // the start-ups: the campaign sets up level index 0
    for (const auto& line : logs->lines())
        EXPECT_EQ(line.level, engine::log::Level::Info) << line.text;
}

TEST_F(SampleSceneFile, ControllerListsHoldEveryEntryTheCampaignReads) {
    // Field, entries wanted (0: at least one), exact.
    struct Want {
        const char* field;
        size_t count;
        bool exact;
    };
    const Want wants[] = {
        {"player", 6, false},     {"levels", 5, true},         {"levelsM2", 3, false},
        {"cutScene", 2, true},    {"start_Position", 5, true}, {"choor", 1, true},
        {"finishscene", 6, true}, {"panels", 3, true},         {"insts", 3, true},
        {"start_cams", 1, true},  {"move_btn", 1, true},       {"arrow", 2, true},
        {"m2_Cams", 1, true},     {"controlimg", 2, true},     {"skyboxx", 2, true},
        {"LevelNO", 2, true},
    };
    for (const Want& w : wants) {
        const engine::FieldInfo* f = gm->type()->field(w.field);
        ASSERT_NE(f, nullptr) << w.field;
        const auto value = f->write(*gm);
        if (w.exact) {
            EXPECT_EQ(value.size(), w.count) << w.field;
        } else {
            EXPECT_GE(value.size(), w.count) << w.field;
        }
    }
    // One start point and one glide target per mode-2 level.
    EXPECT_EQ(gm->start_Position1.size(), gm->levelsM2.size());
    EXPECT_EQ(gm->finishPosM2.size(), gm->levelsM2.size());
    EXPECT_EQ(scenecheck::emptyListEntries(e), std::vector<std::string>{});
    EXPECT_EQ(scenecheck::unsetFields(
                  *gm, {"chaseCam",    "chaseCanvas", "drift_Canvas", "ui",          "fade_panel",
                        "fade_panel0", "fade_panel1", "fade_panel2",  "navigationn", "third_person",
                        "bgm",         "l4_building", "counting",     "l4skipbtn",   "engine_Start",
                        "li8",         "coins",       "totalCoins",   "chekpoint",   "coin_Sound"}),
              std::vector<std::string>{});

    // What the steps reach through those references.
    SceneObject& rig = *gm->chaseCam;
    EXPECT_NE(rig.getComponent<ChaseCamera>(), nullptr);
    ASSERT_GT(rig.childCount(), 0u);
    ASSERT_GT(rig.child(0)->childCount(), 0u);
    EXPECT_NE(rig.child(0)->child(0)->getComponent<engine::Camera>(), nullptr);
    EXPECT_NE(gm->bgm->getComponent<engine::AudioSource>(), nullptr);
    EXPECT_FALSE(gm->chekpoint->playOnStart);
    // Each level's root is where that level's start point and glide target live.
    for (size_t n : {0u, 2u, 3u, 4u})
        EXPECT_TRUE(gm->start_Position[n]->isChildOf(*gm->levels[n])) << n;
    EXPECT_TRUE(gm->start_Position[1]->isChildOf(*gm->levels[1]));
    for (size_t m = 0; m < gm->levelsM2.size(); ++m) {
        EXPECT_TRUE(gm->start_Position1[m]->isChildOf(*gm->levelsM2[m])) << m;
        EXPECT_TRUE(gm->finishPosM2[m]->isChildOf(*gm->levelsM2[m])) << m;
    }
    // Hidden until the campaign shows them.
    for (const auto& level : gm->levels) EXPECT_FALSE(level->activeSelf()) << level->path();
    for (const auto& level : gm->levelsM2) EXPECT_FALSE(level->activeSelf()) << level->path();
    for (const auto& p : gm->panels) EXPECT_FALSE(p->activeSelf()) << p->path();
}

TEST_F(SampleSceneFile, VehiclesAreDrivableAndFinishOncePerVolume) {
    ASSERT_GE(gm->player.size(), 6u);
    for (size_t i = 0; i < gm->player.size(); ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        SceneObject& car = *gm->player[i];
        // The garage lists the same vehicles in the same order, by these names.
        EXPECT_EQ(car.name(), "Vehicle" + std::to_string(i));
        EXPECT_EQ(car.tag(), "Car");  // the drag zone slows "Car" bodies
        EXPECT_FALSE(car.activeSelf());
        auto* body = car.getComponent<engine::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);
        // One collider in the whole vehicle: a volume entered with two would pay twice.
        EXPECT_EQ(car.getComponentsInChildren<engine::Collider>(true).size(), 1u);
        auto* vc = car.getComponent<VehicleController>();
        ASSERT_NE(vc, nullptr);
        EXPECT_FALSE(vc->enabled());
        int steer = 0, drive = 0;
        for (const auto& w : vc->wheels) {
            EXPECT_TRUE(w.wheel && w.wheel->object().isChildOf(car));
            steer += w.steer;
            drive += w.drive;
        }
        EXPECT_EQ(vc->wheels.size(), 4u);
        EXPECT_EQ(steer, 2);
        EXPECT_EQ(drive, 2);
        auto* mp = car.getComponent<MainPlayer>();
        ASSERT_NE(mp, nullptr);
        EXPECT_EQ(mp->gamee.get(), gm);
        // Child 0 shows at a finish, child 2 at speed: both start hidden.
        ASSERT_GE(car.childCount(), 3u);
        EXPECT_FALSE(car.child(0)->activeSelf());
        EXPECT_FALSE(car.child(2)->activeSelf());
    }
}

TEST_F(SampleSceneFile, EveryLevelHasItsVolumesAndARouteThroughThem) {
    struct LevelWant {
        bool mode2;
        size_t index;
        const char* finishTag;
        bool finishBody;  // "Finish" objects carry a body, and an audio source after level 0
        bool walk;
    };
    const LevelWant wants[] = {
        {false, 0, "Finish", true, true},     {false, 1, "FinishL2", false, false},
        {false, 2, "Finish", true, true},     {false, 3, "Finish", true, true},
        {false, 4, "FinishL2", false, false}, {true, 0, "FinishM2", false, false},
        {true, 1, "FinishM2", false, false},  {true, 2, "FinishM2", false, false},
    };
    for (const LevelWant& w : wants) {
        SceneObject& level = w.mode2 ? *gm->levelsM2[w.index] : *gm->levels[w.index];
        SCOPED_TRACE(level.path());
        SceneObject* route = level.find("Route");
        ASSERT_NE(route, nullptr);
        ASSERT_GE(route->childCount(), 2u);
        const SceneObject& start =
            w.mode2 ? *gm->start_Position1[w.index] : *gm->start_Position[w.index];
        EXPECT_LT(
            glm::length(route->child(0)->position() - start.position() * engine::Vec3(1, 0, 1)),
            0.5f);

        engine::BoxCollider* finish = volume(level, w.finishTag);
        ASSERT_NE(finish, nullptr);
        EXPECT_TRUE(routeCrosses(*route, *finish));
        auto* body = finish->object().getComponent<engine::RigidBody>();
        EXPECT_EQ(body != nullptr, w.finishBody);
        if (w.finishBody) {
            EXPECT_EQ(finish->object().getComponent<engine::AudioSource>() != nullptr, w.index > 0);
        }
        if (w.mode2) {
            SceneObject* cps = level.find("CheckPoints");
            ASSERT_NE(cps, nullptr);
            ASSERT_GE(cps->childCount(), 1u);
            for (const auto& cp : cps->children()) {
                auto* box = volume(*cp, "CheckPoint");
                ASSERT_NE(box, nullptr) << cp->path();
                EXPECT_TRUE(routeCrosses(*route, *box)) << cp->path();
            }
        }
        // The walk ends in the character's hand-over volume, away from the car's finish.
        SceneObject* walk = level.find("WalkRoute");
        EXPECT_EQ(walk != nullptr, w.walk);
        if (walk) {
            SceneObject* handOver = level.find("HandOver");
            ASSERT_NE(handOver, nullptr);
            auto* box = volume(*handOver, "Finish");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(inside(
                *box, walk->child(walk->childCount() - 1)->position() + engine::Vec3(0, 1, 0)));
            EXPECT_FALSE(routeCrosses(*route, *box)) << "the car would finish at the hand-over";
        }
    }
}

TEST_F(SampleSceneFile, PropsHaveWhatTheirComponentsReachFor) {
    SceneObject& station = at(e, "Levels/Level2/Station");
    auto* door = station.getComponent<stationDoor>();
    ASSERT_NE(door, nullptr);
    ASSERT_GE(door->prisoners.size(), 7u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(door->prisoners[i]->getComponent<WaypointMover>(), nullptr) << i;
    for (int i = 0; i < 2; ++i) {
        auto* animator = door->prisoners[i]->getComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr) << i;
        EXPECT_TRUE(animator->hasParameter("walk"));
    }
    EXPECT_NE(door->prisoners[2]->getComponent<engine::Animator>(), nullptr);
    ASSERT_GT(station.childCount(), 0u);
    EXPECT_NE(station.child(0)->getComponent<engine::Animator>(), nullptr);
    EXPECT_TRUE(station.getComponent<engine::BoxCollider>()->isTrigger);
    // What sets the station off: a guard tagged "stationdoor" and the bus tagged "Finish",
    // both moving bodies, so the station's volume sees them arrive.
    for (const char* path : {"Levels/Level2/Prisoners/P3", "Levels/Level2/PrisonBus"}) {
        SceneObject& mover = at(e, path);
        EXPECT_NE(mover.getComponent<engine::RigidBody>(), nullptr) << path;
        EXPECT_NE(mover.getComponent<engine::Collider>(), nullptr) << path;
        EXPECT_NE(mover.getComponent<WaypointMover>(), nullptr) << path;
    }
    EXPECT_EQ(at(e, "Levels/Level2/Prisoners/P3").tag(), "stationdoor");
    EXPECT_EQ(at(e, "Levels/Level2/PrisonBus").tag(), "Finish");

    SceneObject& zone = at(e, "Levels/Level4/DragZone");
    auto* drag = zone.getComponent<speedd>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->barreier.size(), 2u);
    EXPECT_TRUE(zone.getComponent<engine::BoxCollider>()->isTrigger);
    SceneObject& escort = at(e, "Levels/Level4/Escort");
    EXPECT_EQ(escort.tag(), "Car0");
    EXPECT_NE(escort.getComponent<engine::RigidBody>(), nullptr);

    // The level timer counts on the driving HUD, and stops with it at a finish.
    SceneObject& clock = at(e, "Canvas/Hud/Timer");
    auto* timer = clock.getComponent<Timmmer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->timmer);
    EXPECT_TRUE(timer->timer);
    EXPECT_TRUE(clock.isChildOf(*gm->ui));

    for (const char* rotor : {"Levels/Level0/Windmill/Rotor", "Levels/Level1/Windmill/Rotor"})
        EXPECT_NE(at(e, rotor).getComponent("movvver"), nullptr) << rotor;
}

TEST_F(SampleSceneFile, EveryWiredCallAndEventNamesAnExistingOperation) {
    EXPECT_EQ(scenecheck::wiring(e), std::vector<std::string>{});
    // The demo presses only buttons.
    auto* demo = at(e, "Demo").getComponent<DemoDriver>();
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->game.get(), gm);
    for (const auto* list : {&demo->buttons, &demo->nextButtons})
        for (const auto& b : *list) {
            ASSERT_TRUE(b);
            EXPECT_NE(b->getComponent<engine::Button>(), nullptr) << b->path();
        }
}

}  // namespace
