// Interface layout and pointer routing: which element gets pointer-down, pointer-up and clicks.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry_builder.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

std::vector<std::string> gCalls;

// Receives wired button calls; the argument names the button.
struct Recorder : Component {
    void Clicked(std::string who) { gCalls.push_back("click " + who); }
    void Down(std::string who) { gCalls.push_back("down " + who); }
    void Up(std::string who) { gCalls.push_back("up " + who); }
};

// An on-screen pedal: pointer events straight to the component.
struct Pedal : Component, PointerHandler {
    bool pressed = false;
    void onPointerDown() override {
        pressed = true;
        gCalls.push_back("down pedal");
    }
    void onPointerUp() override {
        pressed = false;
        gCalls.push_back("up pedal");
    }
};

Binding call(SceneObject& target, const char* op, const char* who) {
    return Binding{target.ref(), "Recorder", op, Arg(who)};
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls.clear();
        registerUiTypes(testsupport::session().types());
        registerType<Recorder>(testsupport::session().types(), "Recorder")
            .op("Clicked", &Recorder::Clicked)
            .op("Down", &Recorder::Down)
            .op("Up", &Recorder::Up);
        e.buildScene("Menu", [&](Engine& en) {
            recorder = &en.createObject("Recorder");
            recorder->addComponent<Recorder>();
            canvas = &en.createObject("Canvas");
            auto& cv = canvas->addComponent<Canvas>();
            cv.scaleMode = CanvasScaleMode::ConstantPixelSize;
            canvas->addComponent<UiRect>();
            // A and B overlap on x 150..200; B comes later, so it is drawn on top.
            a = &button(en, "A", {100, 100}, {200, 200});
            b = &button(en, "B", {150, 100}, {250, 200});
            locked = &button(en, "Locked", {300, 100}, {400, 200});
            locked->getComponent<Button>()->interactable = false;
            pedal = &en.createObject("Pedal", canvas);
            place(*pedal, {500, 100}, {600, 200});
            pedal->addComponent<Pedal>();
        });
        e.frame(kDt);
    }

    static void place(SceneObject& o, Vec2 lo, Vec2 hi) {
        auto& r = o.addComponent<UiRect>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = lo;
        r.sizeDelta = hi - lo;
    }

    SceneObject& button(Engine& en, const char* name, Vec2 lo, Vec2 hi) {
        SceneObject& o = en.createObject(name, canvas);
        place(o, lo, hi);
        o.addComponent<Image>();
        auto& btn = o.addComponent<Button>();
        btn.onClick.push_back(call(*recorder, "Clicked", name));
        btn.onPointerDown.push_back(call(*recorder, "Down", name));
        btn.onPointerUp.push_back(call(*recorder, "Up", name));
        return o;
    }

    void tap(Vec2 down, Vec2 up) {
        in.pointerDown(down);
        e.frame(kDt);
        in.pointerMove(up);
        e.frame(kDt);
        in.pointerUp();
        e.frame(kDt);
    }

    static constexpr double kDt = 1.0 / 64;
    Engine e;
    Input& in = e.service<Input>();
    SceneObject *recorder = nullptr, *canvas = nullptr, *a = nullptr, *b = nullptr,
                *locked = nullptr, *pedal = nullptr;
};

TEST_F(UiTest, ScreenRectFollowsAnchorsPivotAndCanvasScale) {
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Vec2 lo, hi;
    };
    const Case cases[] = {
        // Centred, 200x100, nudged right/up by (100, 50).
        {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {200, 100}, {640, 360}, {840, 460}},
        // Stretched to the parent with a 10 px margin.
        {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {10, 10}, {1270, 710}},
        // Top-right corner, pivot at its own top-right.
        {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20}, {1225, 695}, {1275, 715}},
    };
    SceneObject& o = e.createObject("Probe", canvas);
    auto& r = o.addComponent<UiRect>();
    for (const Case& c : cases) {
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.pos;
        r.sizeDelta = c.size;
        const Rect got = r.screenRect();
        EXPECT_EQ(got.min, c.lo);
        EXPECT_EQ(got.max, c.hi);
    }
    // Nested: a child filling the left half of the element above.
    SceneObject& child = e.createObject("Half", &o);
    auto& cr = child.addComponent<UiRect>();
    cr.anchorMin = {0, 0};
    cr.anchorMax = {0.5f, 1};
    cr.sizeDelta = {0, 0};
    EXPECT_EQ(cr.screenRect().min, Vec2(1225, 695));
    EXPECT_EQ(cr.screenRect().max, Vec2(1250, 715));

    // Scaled with the screen: a 640x360 reference on a 1280x720 screen doubles every offset.
    auto* cv = canvas->getComponent<Canvas>();
    cv->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    cv->referenceResolution = {640, 360};
    EXPECT_FLOAT_EQ(cv->effectiveScale(), 2.f);
    EXPECT_EQ(r.screenRect().min, Vec2(1280 - 10 - 100, 720 - 10 - 40));
}

TEST_F(UiTest, DownUpOnTheTopmostButtonClicksIt) {
    tap({175, 150}, {175, 150});  // over both A and B: B is on top
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down B", "up B", "click B"}));
    EXPECT_EQ(EventSystem::of(e).selected(), b);
}

TEST_F(UiTest, ReleaseElsewhereSendsUpToThePressedElementWithoutAClick) {
    tap({120, 150}, {700, 600});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down A", "up A"}));
    gCalls.clear();
    tap({700, 600}, {120, 150});  // down on nothing, up over A: A gets nothing
    EXPECT_TRUE(gCalls.empty());
    gCalls.clear();
    tap({120, 150}, {220, 150});  // down on A, up over B: neither is clicked
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down A", "up A"}));
}

TEST_F(UiTest, NonInteractableButtonsGetNothingAndCoverWhatIsBeneath) {
    tap({350, 150}, {350, 150});
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(locked->getComponent<Button>()->click());  // scripts cannot click it either

    // Locking B while it lies over A: the overlap now belongs to nobody.
    b->getComponent<Button>()->interactable = false;
    tap({175, 150}, {175, 150});
    EXPECT_TRUE(gCalls.empty());

    // A hidden button is not under the pointer at all: A gets the press.
    b->setActive(false);
    tap({175, 150}, {175, 150});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down A", "up A", "click A"}));
}

TEST_F(UiTest, TapWithinOneFrameIsAClick) {
    in.pointerDown({120, 150});
    in.pointerUp();
    e.frame(kDt);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down A", "up A", "click A"}));
}

TEST_F(UiTest, PointerHandlersAndTriggersGetDownAndUp) {
    Pedal& p = *pedal->getComponent<Pedal>();
    in.pointerDown({550, 150});
    e.frame(kDt);
    EXPECT_TRUE(p.pressed);
    in.pointerMove({10, 10});
    in.pointerUp();
    e.frame(kDt);
    EXPECT_FALSE(p.pressed);  // released off the pedal, still released
    EXPECT_EQ(gCalls, (std::vector<std::string>{"down pedal", "up pedal"}));

    // A trigger attached at run time with listeners (how a pedal can wire itself up).
    SceneObject& t = e.createObject("Trigger", canvas);
    place(t, {700, 100}, {800, 200});
    auto& trig = t.addComponent<PointerTrigger>();
    int downs = 0, ups = 0;
    trig.downListeners.push_back([&] { ++downs; });
    trig.upListeners.push_back([&] { ++ups; });
    tap({750, 150}, {750, 150});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(UiTest, ScriptedClickAndSelection) {
    EventSystem& es = EventSystem::of(e);
    int heard = 0;
    a->getComponent<Button>()->addClickListener([&] { ++heard; });
    EXPECT_TRUE(es.click(*a->getComponent<Button>()));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"click A"}));
    EXPECT_EQ(heard, 1);
    es.setSelected(b);
    EXPECT_EQ(es.selected(), b);
    e.destroy(*b);
    e.frame(kDt);
    EXPECT_EQ(es.selected(), nullptr);  // a removed element reads as no selection
}

TEST_F(UiTest, ButtonFieldsReadFromSceneValues) {
    const TypeInfo* t = testsupport::session().types().find("Button");
    ASSERT_NE(t, nullptr);
    SceneObject& o = e.createObject("Wired", canvas);
    auto& btn = o.addComponent<Button>();
    LoadContext ctx;
    ctx.file = "<test>";
    ctx.resolve = [&](std::string_view path) { return e.findPath(path); };
    t->field("interactable")->read(btn, json(false), ctx);
    t->field("onClick")->read(btn, json::parse(R"([{"target": "Recorder", "component": "Recorder",
                                                     "operation": "Clicked", "argument": "W"}])"),
                              ctx);
    ctx.finish();
    ASSERT_TRUE(ctx.ok()) << ctx.errors.front();
    EXPECT_FALSE(btn.interactable);
    btn.interactable = true;
    btn.click();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"click W"}));
}

}  // namespace
