// Shared fixture of the arcade tests: an in-memory store, a scripted random source, cleared
// advert records, every component type registered, and a small gameplay scene built in code
// (controller, one or two cars, camera, ground, score and message texts, the four interfaces,
// road templates under an inactive "Templates" root and the road's first piece at the origin).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arcade/LaneBlock.h"
#include "arcade/LaneGameController.h"
#include "arcade/LanePlayer.h"
#include "arcade/arcade_types.h"
#include "platform/anim/anim_types.h"
#include "platform/anim/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_types.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

namespace arcade_test {

using namespace engine;
using namespace LaneRun;

// A power of two is exact in binary, so frame times add up without rounding: 64 frames make
// exactly one second.
inline constexpr double kDt = 1.0 / 64;

// The objects of the gameplay scene, for the tests to poke at.
struct RunScene {
    // These pointers own nothing: buildRun fills them with objects that belong to the engine, so
    // they are good only while that scene and the object last.
    SceneObject* controllerObject = nullptr;
    LaneGameController* gc = nullptr;
    SceneObject* car = nullptr;
    LanePlayer* player = nullptr;
    // buildRun leaves this null; a test that wants a second car has to create it and set this
    // itself.
    SceneObject* car2 = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* ground = nullptr;
    SceneObject* scoreText = nullptr;
    SceneObject* message = nullptr;
    SceneObject* gameCanvas = nullptr;
    SceneObject* pauseCanvas = nullptr;
    SceneObject* gameOverCanvas = nullptr;
    SceneObject* victoryCanvas = nullptr;
    SceneObject* pausebtn = nullptr;
    SceneObject* adsspanel = nullptr;
    SceneObject* road0 = nullptr;
    SceneObject* straight = nullptr;  // templates
    SceneObject* turn = nullptr;
    SceneObject* itemA = nullptr;
    SceneObject* itemB = nullptr;
    SceneObject* detail = nullptr;
};

inline SceneObject& child(Engine& e, const char* name, SceneObject* parent) {
    return e.createObject(name, parent);
}

// Without a parent the object becomes a root of the scene, as the score text does.
inline SceneObject& labelled(Engine& e, const char* name, SceneObject* parent = nullptr) {
    SceneObject& o = e.createObject(name, parent);
    o.addComponent<TextLabel>();
    return o;
}

// An end interface with "Base/TextScore" and "Base/TextHighScore".
inline SceneObject& endCanvas(Engine& e, const char* name) {
    SceneObject& c = e.createObject(name);
    SceneObject& base = e.createObject("Base", &c);
    labelled(e, "TextScore", &base);
    labelled(e, "TextHighScore", &base);
    return c;
}

inline std::string labelText(SceneObject& o, const char* path = nullptr) {
    SceneObject* t = path ? o.find(path) : &o;
    return t && t->getComponent<TextLabel>() ? t->getComponent<TextLabel>()->text : "<none>";
}

class ArcadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The engine member already exists when SetUp runs, so types and random source go into the
        // session after it is constructed, but before a test calls buildRun and adds components.
        auto& reg = testsupport::session().types();
        registerAudioTypes(reg);
        registerAnimTypes(reg);
        registerUiTypes(reg);
        registerRenderTypes(reg);
        registerPhysicsTypes(reg);
        registerArcadeTypes(reg);
        // The fixture keeps a share of the source it hands to the session, so a test can steer the
        // same object that the game draws from.
        rnd = std::make_shared<ScriptedRandom>(7);
        testsupport::session().setRandom(rnd);
    }

    Input& input() { return e.service<Input>(); }
    // One frame with `key` pressed, then released before the next.
    void tap(Key key) {
        // The key is released only after the frame, so exactly one frame sees it down, and two
        // taps in a row are two separate presses.
        input().press(key);
        e.frame(kDt);
        input().release(key);
    }
    // One-shots and plays of a clip so far.
    int played(const std::string& clip) {
        // Both ways of starting a clip count, and other kinds of event are passed over. The count
        // covers all recorded events, so compare before and after to measure one step.
        int n = 0;
        for (const AudioEvent& ev : e.service<AudioSystem>().events())
            if (ev.clip == clip &&
                (ev.kind == AudioEventKind::OneShot || ev.kind == AudioEventKind::Play))
                ++n;
        return n;
    }
    // Copies made from the road templates, in the order they were placed.
    std::vector<SceneObject*> copies() {
        // Only roots are searched, by the "(Clone)" in their names, so the templates under their
        // own root stay out. An object waiting for removal is still among the roots and is
        // skipped, as it is no longer part of the road.
        std::vector<SceneObject*> out;
        for (auto& r : e.roots())
            if (r->name().find("(Clone)") != std::string::npos && !r->removalPending())
                out.push_back(r.get());
        return out;
    }

    // The gameplay scene; `tweak` runs before the creation steps, to change fields.
    RunScene buildRun(const std::string& sceneName = "Road1",
                      const std::function<void(RunScene&)>& tweak = {}) {
        // The lambda fills s by reference while the scene is built, and the caller gets a copy of
        // the pointers.
        RunScene s;
        e.buildScene(sceneName, [&](Engine& en) {
            s.controllerObject = &en.createObject("GameController");
            s.controllerObject->setTag("GameController");
            s.controllerObject->addComponent<AudioSource>().playOnStart = false;

            SceneObject& templates = en.createObject("Templates");
            // An inactive root makes its children inactive too, so the templates can be copied
            // from without taking part in the scene.
            templates.setActive(false);
            s.straight = &en.createObject("Straight", &templates);
            s.turn = &en.createObject("Turn", &templates);
            s.itemA = &en.createObject("ItemA", &templates);
            s.itemB = &en.createObject("ItemB", &templates);
            s.detail = &en.createObject("Detail", &templates);
            s.detail->addComponent<MeshHolder>().mesh = primitives::box({1, 1, 1});
            s.detail->addComponent<MeshRenderer>();

            s.road0 = &en.createObject("Road0");
            s.car = &en.createObject("Car");
            s.car->setTag("Player");
            // Far from the road's end, so that the late step builds nothing until a test
            // brings the car closer.
            s.car->setPosition({0, 0, -50});
            s.player = &s.car->addComponent<LanePlayer>();
            // Kinematic and without gravity, the body is not moved by forces, so the car stays
            // where the player code or a test puts it.
            s.car->addComponent<RigidBody>().isKinematic = true;
            s.car->getComponent<RigidBody>()->useGravity = false;
            SceneObject& w0 = en.createObject("WheelL", s.car);
            SceneObject& w1 = en.createObject("WheelR", s.car);
            s.player->wheels = {w0.ref(), w1.ref()};
            SceneObject& cam0 = en.createObject("OpeningCam", s.car);
            SceneObject& cam1 = en.createObject("RunningCam", s.car);
            cam1.setActive(false);
            // The order matters to a test that indexes the list: the opening camera is first and
            // active, the running one second and inactive.
            s.player->camss = {cam0.ref(), cam1.ref()};

            s.camera = &en.createObject("CameraRig");
            s.camera->setTag("MainCamera");
            s.camera->setPosition({0, 10, 0});
            s.ground = &en.createObject("Ground");
            s.ground->setPosition({0, -0.5f, 0});
            s.ground->addComponent<MeshHolder>().mesh = primitives::plane();
            // A new material for each scene, so changes made to it in one test do not reach
            // another.
            s.ground->addComponent<MeshRenderer>().materials.push_back(
                std::make_shared<Material>());
            s.scoreText = &labelled(en, "Score");
            s.message = &en.createObject("Message");
            labelled(en, "Text", &en.createObject("Base", s.message));
            s.gameCanvas = &en.createObject("GameCanvas");
            s.pauseCanvas = &en.createObject("PauseCanvas");
            s.pauseCanvas->setActive(false);
            s.gameOverCanvas = &endCanvas(en, "GameOverCanvas");
            s.victoryCanvas = &endCanvas(en, "VictoryCanvas");
            s.pausebtn = &en.createObject("PauseButton");
            s.adsspanel = &en.createObject("AdsPanel");
            s.adsspanel->setActive(false);

            // The controller comes last because its fields refer to the objects made above.
            auto& gc = s.controllerObject->addComponent<LaneGameController>();
            s.gc = &gc;
            gc.adsspanel = s.adsspanel->ref();
            gc.pausebtn = s.pausebtn->ref();
            gc.playerObjects = {s.car->ref()};
            gc.groundObject = s.ground->ref();
            gc.groundDetails = {s.detail->ref()};
            gc.nextRoadSection = s.road0->ref();
            gc.roadStraight = s.straight->ref();
            gc.roadTurn = s.turn->ref();
            // Together with the car's distant start, this leaves copies() empty until a test
            // causes road to be laid. A test that wants road made in advance raises it in tweak.
            gc.precreateRoads = 0;
            gc.itemDrops = {{s.itemA->ref(), 1}, {s.itemB->ref(), 2}};
            gc.scoreText = s.scoreText->ref();
            gc.messageObject = s.message->ref();
            gc.gameCanvas = s.gameCanvas->ref();
            gc.pauseCanvas = s.pauseCanvas->ref();
            gc.gameOverCanvas = s.gameOverCanvas->ref();
            gc.victoryCanvas = s.victoryCanvas->ref();
            // The clip names are the strings to pass to played(), as in played("levelup").
            gc.soundLevelUp = AudioClip::named("levelup", 1);
            gc.soundGameOver = AudioClip::named("gameover", 1);
            gc.soundVictory = AudioClip::named("victory", 1);
            // Runs after the defaults are set, so its changes win. The check is needed because
            // calling an empty std::function throws.
            if (tweak) tweak(s);
        });
        return s;
    }

    Engine e;
    std::shared_ptr<ScriptedRandom> rnd;
};

}  // namespace arcade_test
