// The walk's touch controls: the thumb stick feeding the movement axes, the character standing
// still without them, the HUD holding its driving parts back for a film or a walk, and the
// checkpoint levels' needle taking the gates before the finish.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/packages/character_controller.h"
#include "platform/packages/driving_hud.h"
#include "platform/packages/hud_moment.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/touch_joystick.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 64;

void place(SceneObject& o, Vec2 lo, Vec2 hi) {
    auto& r = o.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = lo;
    r.sizeDelta = hi - lo;
}

class TouchControls : public ::testing::Test {
  protected:
    void SetUp() override {
        registerUiTypes(testsupport::session().types());
        registerPhysicsTypes(testsupport::session().types());
        registerPackageTypes(testsupport::session().types());
        in.screenSize = {1280, 720};
    }

    // A canvas at one pixel a unit, a stick area over the left 500 px with its base resting at
    // (200, 190) and a knob on it, and a button to the right of the area.
    void buildStick() {
        e.buildScene("Walk", [&](Engine& en) {
            SceneObject& canvas = en.createObject("Canvas");
            auto& cv = canvas.addComponent<Canvas>();
            cv.scaleMode = CanvasScaleMode::ConstantPixelSize;
            canvas.addComponent<UiRect>();
            SceneObject& zone = en.createObject("Zone", &canvas);
            place(zone, {0, 0}, {500, 600});
            SceneObject& base = en.createObject("Base", &zone);
            place(base, {150, 140}, {250, 240});
            SceneObject& knob = en.createObject("Knob", &base);
            auto& kr = knob.addComponent<UiRect>();
            kr.sizeDelta = {40, 40};
            stick = &zone.addComponent<TouchJoystick>();
            stick->base = base.ref();
            stick->knob = knob.ref();
            stick->radius = 80;
            SceneObject& other = en.createObject("Pause", &canvas);
            place(other, {1100, 600}, {1200, 700});
            other.addComponent<Image>();
            other.addComponent<Button>();
        });
        e.frame(kDt);
    }

    Vec2 centreOf(const char* path) {
        return e.findPath(path)->getComponent<UiRect>()->screenRect().center();
    }

    Engine e;
    Input& in = e.service<Input>();
    TouchJoystick* stick = nullptr;
};

TEST_F(TouchControls, StickFollowsTheThumbWithinItsRadiusAndLetsGo) {
    buildStick();
    // Pressed anywhere in its area, the base comes under the thumb.
    in.touchDown(0, {400, 300});
    e.frame(kDt);
    EXPECT_TRUE(stick->held());
    EXPECT_NEAR(centreOf("Canvas/Zone/Base").x, 400, 1e-3);
    EXPECT_NEAR(centreOf("Canvas/Zone/Base").y, 300, 1e-3);

    struct Case {
        Vec2 thumb;
        float h, v;  // axes
        Vec2 knob;   // where the knob's centre is drawn
    };
    const Case cases[] = {
        {{440, 300}, 0.5f, 0, {440, 300}},     // half way right
        {{400, 220}, 0, -1, {400, 220}},       // full back, exactly at the radius
        {{400, 700}, 0, 1, {400, 380}},        // far past the radius: held at it
        {{460, 380}, 0.6f, 0.8f, {448, 364}},  // 100 px on a 3-4-5 line: clamped to 80
        {{405, 302}, 0, 0, {405, 302}},        // inside the dead zone: no movement
    };
    for (const Case& c : cases) {
        in.touchMove(0, c.thumb);
        e.frame(kDt);
        EXPECT_NEAR(in.getAxis("Horizontal"), c.h, 1e-4) << c.thumb.x << "," << c.thumb.y;
        EXPECT_NEAR(in.getAxis("Vertical"), c.v, 1e-4) << c.thumb.x << "," << c.thumb.y;
        EXPECT_NEAR(centreOf("Canvas/Zone/Base/Knob").x, c.knob.x, 1e-3);
        EXPECT_NEAR(centreOf("Canvas/Zone/Base/Knob").y, c.knob.y, 1e-3);
    }

    // A second finger taps the button; the stick stays held by the first.
    in.touchMove(0, {400, 380});
    in.touchDown(1, {1150, 650});
    e.frame(kDt);
    in.touchUp(1);
    e.frame(kDt);
    EXPECT_NEAR(in.getAxis("Vertical"), 1, 1e-4);

    // Letting go stops the walk and puts the stick back where it rests.
    in.touchUp(0);
    e.frame(kDt);
    EXPECT_FALSE(stick->held());
    EXPECT_EQ(in.getAxis("Vertical"), 0);
    EXPECT_EQ(in.getAxis("Horizontal"), 0);
    EXPECT_NEAR(centreOf("Canvas/Zone/Base").x, 200, 1e-3);
    EXPECT_NEAR(centreOf("Canvas/Zone/Base/Knob").y, 190, 1e-3);

    // The mouse drags it too; hiding the stick while held lets go of the axes.
    in.pointerDown({100, 100});
    e.frame(kDt);
    in.pointerMove({20, 100});
    e.frame(kDt);
    EXPECT_NEAR(in.getAxis("Horizontal"), -1, 1e-4);
    e.findPath("Canvas/Zone")->setActive(false);
    EXPECT_EQ(in.getAxis("Horizontal"), 0);
    in.pointerUp();
    e.frame(kDt);

    // Keys still walk beside the stick.
    e.findPath("Canvas/Zone")->setActive(true);
    in.press(Key::W);
    for (int i = 0; i < 30; ++i) e.frame(kDt);
    EXPECT_NEAR(in.getAxis("Vertical"), 1, 1e-4);
}

TEST_F(TouchControls, CharacterStandsStillWithoutInputAndWalksByTheStick) {
    CharacterController* walker = nullptr;
    Animator* animator = nullptr;
    e.buildScene("Yard", [&](Engine& en) {
        SceneObject& ground = en.createObject("Ground");
        ground.setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {100, 1, 100};
        SceneObject& person = en.createObject("Person");
        person.addComponent<RigidBody>().isKinematic = true;
        animator = &person.addComponent<Animator>();
        animator->parameters = {{"walk", true}};  // as a scene may leave it
        walker = &person.addComponent<CharacterController>();
        walker->walkParameter = "walk";
    });
    e.runFor(0.5, kDt);
    EXPECT_FALSE(walker->walking());
    EXPECT_FALSE(animator->getBool("walk"));  // stands, not walking on the spot

    in.setVirtualAxis("Vertical", 1);  // the stick pushed forward
    e.runFor(1, kDt);
    EXPECT_TRUE(animator->getBool("walk"));
    EXPECT_NEAR(e.find("Person")->position().z, 2.5f, 0.1f);
    in.clearVirtualAxis("Vertical");
    e.runFor(0.25, kDt);
    EXPECT_FALSE(animator->getBool("walk"));
    const float z = e.find("Person")->position().z;
    e.runFor(0.5, kDt);
    EXPECT_EQ(e.find("Person")->position().z, z);
}

TEST_F(TouchControls, HudHoldsItsDrivingPartsBackForAFilmAndAWalk) {
    HudMoment* moment = nullptr;
    e.buildScene("Level", [&](Engine& en) {
        SceneObject& canvas = en.createObject("Canvas");
        canvas.addComponent<Canvas>();
        SceneObject& hud = en.createObject("Hud", &canvas);
        SceneObject& timer = en.createObject("Timer", &hud);
        place(timer, {0, 0}, {10, 10});
        timer.addComponent<TextLabel>().text = "00:00";
        SceneObject& gas = en.createObject("Gas", &hud);
        place(gas, {0, 0}, {10, 10});
        gas.addComponent<Image>();
        gas.addComponent<Button>();
        SceneObject& wheel = en.createObject("Wheel", &gas);
        wheel.setActive(false);  // a layout shows it later
        wheel.addComponent<Image>();
        SceneObject& film = en.createObject("Film");
        film.setTag("Film");
        film.setActive(false);
        SceneObject& walker = en.createObject("Walker");
        walker.setTag("OnFoot");
        walker.setActive(false);
        SceneObject& nav = en.createObject("Navigation", &canvas);
        place(nav, {20, 0}, {10, 10});
        nav.addComponent<Image>();
        moment = &canvas.addComponent<HudMoment>();
        moment->duringFilm = {hud.ref(), nav.ref()};
        moment->onFoot = {gas.ref()};
        moment->hud = hud.ref();
        moment->withHud = {nav.ref()};
    });
    e.frame(kDt);
    auto drawn = [&](const char* path) {
        SceneObject* o = e.findPath(path);
        for (const auto& c : o->components())
            if (dynamic_cast<Image*>(c.get()) || dynamic_cast<TextLabel*>(c.get()))
                return c->enabled();
        return false;
    };
    struct Step {
        const char* show;  // shown for this step (the others hidden; "NoHud": the HUD hidden)
        bool timer, gas, wheel, nav;
    };
    const Step steps[] = {
        {"", true, true, true, true},
        {"Film", false, false, false, false},
        {"Walker", true, false, false, true},
        {"", true, true, true, true},
        // The game puts the HUD away (a finish): the navigation panel goes with it.
        {"NoHud", true, true, true, false},
        {"", true, true, true, true},
    };
    for (const Step& s : steps) {
        e.findPath("Film")->setActive(std::string(s.show) == "Film");
        e.findPath("Walker")->setActive(std::string(s.show) == "Walker");
        e.findPath("Canvas/Hud")->setActive(std::string(s.show) != "NoHud");
        if (std::string(s.show) == "Walker") e.findPath("Canvas/Hud/Gas/Wheel")->setActive(true);
        e.frame(kDt);
        EXPECT_EQ(drawn("Canvas/Hud/Timer"), s.timer) << s.show;
        EXPECT_EQ(drawn("Canvas/Hud/Gas"), s.gas) << s.show;
        EXPECT_EQ(e.findPath("Canvas/Hud/Gas")->getComponent<Button>()->enabled(), s.gas) << s.show;
        EXPECT_EQ(drawn("Canvas/Hud/Gas/Wheel"), s.wheel) << s.show;
        EXPECT_EQ(drawn("Canvas/Navigation"), s.nav) << s.show;
        // The shown and hidden states stay the game's.
        EXPECT_TRUE(e.findPath("Canvas/Hud/Gas")->activeSelf());
    }
    // A part the scene left switched off stays off after a hold.
    e.findPath("Canvas/Hud/Timer")->getComponent<TextLabel>()->setEnabled(false);
    e.findPath("Film")->setActive(true);
    e.frame(kDt);
    e.findPath("Film")->setActive(false);
    e.frame(kDt);
    EXPECT_FALSE(drawn("Canvas/Hud/Timer"));
}

// The held parts' pictures are gathered once and kept while their subtrees stay the same: what
// changes below a part during a film (a picture switched back on, a child added or removed, the
// parts list itself) is still held, and nothing removed is touched again.
TEST_F(TouchControls, HudKeepsHoldingPartsWhoseSubtreesChangeDuringAFilm) {
    HudMoment* moment = nullptr;
    e.buildScene("Level", [&](Engine& en) {
        SceneObject& canvas = en.createObject("Canvas");
        canvas.addComponent<Canvas>();
        SceneObject& hud = en.createObject("Hud", &canvas);
        en.createObject("Speed", &hud).addComponent<TextLabel>();
        en.createObject("Gone", &hud).addComponent<Image>();
        en.createObject("Map", &canvas).addComponent<Image>();
        en.createObject("Film").setTag("Film");
        moment = &canvas.addComponent<HudMoment>();
        moment->duringFilm = {hud.ref()};
    });
    auto on = [&](const char* path) {
        SceneObject* o = e.findPath(path);
        return o && o->components().front()->enabled();
    };
    e.frame(kDt);
    ASSERT_FALSE(on("Canvas/Hud/Speed"));
    // The game switches a held picture back on: no change of structure, still held.
    e.findPath("Canvas/Hud/Speed")->getComponent<TextLabel>()->setEnabled(true);
    e.frame(kDt);
    EXPECT_FALSE(on("Canvas/Hud/Speed"));
    // A child made and one removed below a held part.
    e.createObject("Added", e.findPath("Canvas/Hud")).addComponent<Image>();
    e.destroy(*e.findPath("Canvas/Hud/Gone"));
    e.frame(kDt);
    e.frame(kDt);
    EXPECT_FALSE(on("Canvas/Hud/Added"));
    EXPECT_EQ(e.findPath("Canvas/Hud/Gone"), nullptr);
    // The parts list changed by the game.
    moment->duringFilm.push_back(e.findPath("Canvas/Map")->ref());
    e.frame(kDt);
    EXPECT_FALSE(on("Canvas/Map"));
    e.findPath("Film")->setActive(false);
    e.frame(kDt);
    for (const char* p : {"Canvas/Hud/Speed", "Canvas/Hud/Added", "Canvas/Map"})
        EXPECT_TRUE(on(p)) << p;
}

TEST_F(TouchControls, GateNeedlePointsAtTheNearestGateThenTheFinish) {
    NavigationArrow* arrow = nullptr;
    e.buildScene("Checkpoints", [&](Engine& en) {
        en.createObject("Eye").addComponent<Camera>();  // at the origin, facing +z
        SceneObject& gate = en.createObject("Gate");
        gate.setTag("CheckPoint");
        gate.setPosition({-40, 0, 0});  // to the left, further than the finish
        SceneObject& far = en.createObject("FarGate");
        far.setTag("CheckPoint");
        far.setPosition({0, 0, 80});
        SceneObject& finish = en.createObject("Finish");
        finish.setTag("FinishM2");
        finish.setPosition({10, 0, 10});
        SceneObject& needle = en.createObject("Needle");
        SceneObject& content = en.createObject("Content");
        arrow = &en.createObject("Guide").addComponent<NavigationArrow>();
        arrow->tags = {"CheckPoint", "FinishM2"};
        arrow->needle = needle.ref();
        arrow->content = content.ref();
        arrow->inTagOrder = true;
    });
    auto turn = [&] {
        e.frame(kDt);
        return e.findPath("Needle")->localEulerAngles().z;
    };
    EXPECT_NEAR(turn(), 90, 0.1f);  // the nearest gate, on the left, not the nearer finish
    e.findPath("Gate")->setActive(false);
    EXPECT_NEAR(turn(), 0, 0.1f);  // the next gate, straight ahead
    e.findPath("FarGate")->setActive(false);
    EXPECT_NEAR(turn(), 315, 0.1f);  // then the finish, ahead on the right
    e.findPath("Finish")->setActive(false);
    e.frame(kDt);
    EXPECT_FALSE(e.findPath("Content")->activeSelf());  // nothing left to point at
}

}  // namespace
