// The engine's frame rules: order of phases, activation, routines, messages, delayed calls,
// scene loads, copies and removal.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/log.h"
#include "platform/core/registry_builder.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Checks the engine by letting small components write a line for each hook and routine step, then
// comparing the order or number of those lines after a known amount of simulated time. The fixture
// points this variable at its own list and registers the component types, so that routines,
// delayed calls and messages can find operations by name. Tests outside the fixture build their
// own engine and read counters, references or captured log lines instead. Most scenes are built
// first and then stepped with frame or runFor, since starts, removals and requested loads wait for
// a frame.
std::vector<std::string>* gTrace = nullptr;
// Does nothing while no list is set, so hooks that run outside the fixture, or after its TearDown,
// write nowhere.
void trace(const std::string& s) {
    if (gTrace) gTrace->push_back(s);
}

// Writes "label.hook" for each life-cycle step. The label is read when the hook runs, so it has to
// be set before the hook whose line a test looks for.
struct Probe : Component {
    std::string label = "p";
    int hits = 0;
    float lastValue = 0;
    int lastWhole = 0;
    Ref<SceneObject> other;
    void onCreate() override { trace(label + ".create"); }
    void onShow() override { trace(label + ".show"); }
    void onStart() override { trace(label + ".start"); }
    void onFrame() override { trace(label + ".frame"); }
    void onLateFrame() override { trace(label + ".late"); }
    void onPhysicsStep() override { trace(label + ".step"); }
    void onHide() override { trace(label + ".hide"); }
    void onRemove() override { trace(label + ".remove"); }
    void Hit() {
        ++hits;
        trace(label + ".Hit");
    }
    void SetWhole(int v) { lastWhole = v; }
    void SetReal(float v) { lastValue = v; }
    // tick0 is written before the first wait, so it proves a start; tick1 and tick2 come after 0.5
    // s and 1.0 s of scaled time and prove that the routine was resumed.
    Routine Ticker() {
        trace(label + ".tick0");
        co_await WaitSeconds{0.5};
        trace(label + ".tick1");
        co_await WaitSeconds{0.5};
        trace(label + ".tick2");
    }
    Routine RealTicker() {
        co_await WaitRealSeconds{0.5};
        trace(label + ".real");
    }
    // Not registered by name, like Steps below; the tests start both by passing the Routine value
    // itself.
    Routine Frames() {
        trace(label + ".f0");
        co_await WaitNextFrame{};
        trace(label + ".f1");
    }
    Routine Steps() {
        co_await WaitPhysicsStep{};
        trace(label + ".afterstep");
    }
};

// A second type with an operation called Hit, so a message can be seen to reach more than the
// first component that matches.
struct Quiet : Component {
    int frames = 0;
    void Hit() { trace("quiet.Hit"); }
};

// The names given here are the ones that startRoutine, invoke and sendMessage are called with. A
// member that is not listed cannot be reached by name.
void registerProbe() {
    auto& r = testsupport::session().types();
    registerType<Probe>(r, "Probe")
        .field("label", &Probe::label)
        .field("other", &Probe::other)
        .op("Hit", &Probe::Hit)
        .op("SetWhole", &Probe::SetWhole)
        .op("SetReal", &Probe::SetReal)
        .op("Ticker", &Probe::Ticker)
        .op("RealTicker", &Probe::RealTicker);
    registerType<Quiet>(r, "Quiet").op("Hit", &Quiet::Hit);
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerProbe();
        gTrace = &trace_;
    }
    void TearDown() override { gTrace = nullptr; }
    size_t count(const std::string& s) const { return std::count(trace_.begin(), trace_.end(), s); }
    // Position of the first matching line, or -1 if there is none, which sorts before every real
    // position.
    long indexOf(const std::string& s) const {
        auto it = std::find(trace_.begin(), trace_.end(), s);
        return it == trace_.end() ? -1 : it - trace_.begin();
    }
    Probe& probe(SceneObject& o, std::string label) {
        auto& p = o.addComponent<Probe>();
        // Set after addComponent returns. Inside a scene build that is early enough, because the
        // creation steps run once the build function has finished.
        p.label = std::move(label);
        return p;
    }
    // Declared before the engine, so it is destroyed after it.
    std::vector<std::string> trace_;
    Engine e;
    static constexpr double kDt = 1.0 / 64;
};

TEST_F(EngineTest, SceneBuildRunsCreationAndShowBeforeAnyStart) {
    e.buildScene("S", [&](Engine& en) {
        auto& a = en.createObject("A");
        probe(a, "a");
        auto& b = en.createObject("B", &a);
        probe(b, "b");
    });
    // Each object gets both steps before the next object's turn: the order is not all creations
    // first and then all shows.
    EXPECT_EQ(trace_, (std::vector<std::string>{"a.create", "a.show", "b.create", "b.show"}));
    // 0.02 s is one full physics step, which is why step lines appear in this first frame.
    e.frame(0.02);
    // Start-ups, then a physics step, then frame, then late.
    std::vector<std::string> expected{"a.start", "b.start", "a.step", "b.step",
                                      "a.frame", "b.frame", "a.late", "b.late"};
    std::vector<std::string> got(trace_.begin() + 4, trace_.end());
    EXPECT_EQ(got, expected);
}

TEST_F(EngineTest, HidingStopsRoutinesButNotDelayedCallsDisablingStopsNeither) {
    SceneObject* a = nullptr;
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) {
        a = &en.createObject("A");
        p = &probe(*a, "a");
    });
    e.frame(kDt);
    p->startRoutine("Ticker");
    p->invoke("Hit", 0.25);
    EXPECT_EQ(count("a.tick0"), 1u);  // first step inside the start call
    a->setActive(false);
    // Long enough for both the 0.25 s call and the whole 1.0 s routine, so a missing tick1 means
    // the routine was stopped and not merely late.
    e.runFor(2.0, kDt);
    EXPECT_EQ(count("a.tick1"), 0u);
    EXPECT_EQ(p->hits, 1);  // the delayed call fired on the hidden object
    a->setActive(true);
    e.runFor(2.0, kDt);
    EXPECT_EQ(count("a.tick1"), 0u);  // not resumed by showing again

    trace_.clear();
    p->startRoutine("Ticker");
    p->setEnabled(false);
    e.runFor(1.5, kDt);
    // Disabling the component leaves the routine running to its end at 1.0 s, while the frame hook
    // stays silent.
    EXPECT_EQ(count("a.tick2"), 1u);
    EXPECT_EQ(count("a.frame"), 0u);
}

TEST_F(EngineTest, ScaledWaitsFreezeAtScaleZeroRealWaitsGoOn) {
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) { p = &probe(en.createObject("A"), "a"); });
    e.frame(kDt);
    e.setTimeScale(0);
    p->startRoutine("Ticker");
    p->startRoutine("RealTicker");
    // The real wait of 0.5 s is over early in this run; the scaled one has used up nothing.
    e.runFor(3.0, kDt);
    EXPECT_EQ(count("a.tick1"), 0u);
    EXPECT_EQ(count("a.real"), 1u);
    EXPECT_EQ(count("a.step"), 0u);  // no physics steps at scale 0
    e.setTimeScale(1);
    // Exactly 32 frames, so the full 0.5 s wait was still left, and it ends in the frame whose
    // clock reaches the due time.
    e.runFor(0.5, kDt);
    EXPECT_EQ(count("a.tick1"), 1u);
}

TEST_F(EngineTest, WaitsSnapToFramesAndNeverEndInTheAskingFrame) {
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) { p = &probe(en.createObject("A"), "a"); });
    // Steps of 0.25 are exact in binary, so the clock meets the due times below without rounding.
    e.frame(0.25);
    p->startRoutine(p->Frames());
    EXPECT_EQ(count("a.f1"), 0u);
    e.frame(0.25);
    EXPECT_EQ(count("a.f1"), 1u);
    // 0.5 s asked at t=0.25 ends in the frame whose time reaches 0.75.
    p->startRoutine("Ticker");
    e.frame(0.25);  // t = 0.75? no: asked at 0.5 (after this frame's clock)
    EXPECT_EQ(count("a.tick1"), 0u);
    e.frame(0.25);  // t = 1.0
    EXPECT_EQ(count("a.tick1"), 1u);
}

TEST_F(EngineTest, PhysicsStepWaitResumesAfterTheNextStep) {
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) { p = &probe(en.createObject("A"), "a"); });
    e.frame(0.01);  // no step yet (0.01 < 0.02)
    p->startRoutine(p->Steps());
    // Only the lines of the coming frame count for the order: physics step, then the waiting
    // routine, then the frame hook.
    trace_.clear();
    e.frame(0.01);  // time 0.02: one step
    EXPECT_LT(indexOf("a.step"), indexOf("a.afterstep"));
    EXPECT_LT(indexOf("a.afterstep"), indexOf("a.frame"));
}

TEST_F(EngineTest, MessagesReachEveryComponentWithTheOperation) {
    SceneObject* a = nullptr;
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) {
        a = &en.createObject("A");
        p = &probe(*a, "a");
        a->addComponent<Quiet>();
    });
    // Collects log lines while it lives, so that warnings and errors can be checked by their text.
    log::Capture cap;
    EXPECT_TRUE(e.sendMessage(*a, "Hit"));
    EXPECT_EQ(p->hits, 1);
    EXPECT_EQ(count("quiet.Hit"), 1u);
    p->setEnabled(false);  // disabled components still get messages
    e.sendMessage(*a, "Hit");
    EXPECT_EQ(p->hits, 2);

    // Real -> whole truncates toward zero and saturates.
    struct Case {
        Arg arg;
        int whole;
    };
    // 2.9 gives 2 and -2.9 gives -2, where rounding down would give -3. 1e20 does not fit an int
    // and becomes the largest one; 7 passes unchanged.
    for (const Case& c : {Case{2.9f, 2}, Case{-2.9f, -2}, Case{1e20f, INT32_MAX}, Case{7, 7}}) {
        e.sendMessage(*a, "SetWhole", c.arg);
        EXPECT_EQ(p->lastWhole, c.whole);
    }
    // Makes sure that the warning found two lines below comes from the "Nobody" message and from
    // none before it.
    EXPECT_FALSE(cap.contains("no receiver"));
    EXPECT_FALSE(e.sendMessage(*a, "Nobody"));
    EXPECT_TRUE(cap.contains("no receiver"));
    cap.clear();
    e.sendMessage(*a, "SetWhole");  // needs an argument: not called, error
    EXPECT_TRUE(cap.contains("needs an argument"));
    // A message naming a routine starts it; inactive targets get nothing.
    e.sendMessage(*a, "Ticker");
    EXPECT_EQ(count("a.tick0"), 1u);
    a->setActive(false);
    EXPECT_FALSE(e.sendMessage(*a, "Hit"));
    // Still 2: the message to the hidden object returned false and called nothing.
    EXPECT_EQ(p->hits, 2);
}

TEST_F(EngineTest, LoadAskedInAFrameTakesEffectAtTheNextAndEndsTheOldScene) {
    Probe* old = nullptr;
    e.setBuildList({{"One",
                     [&](Engine& en, std::string&) {
                         old = &probe(en.createObject("A"), "one");
                         return true;
                     }},
                    {"Two", [&](Engine& en, std::string&) {
                         probe(en.createObject("B"), "two");
                         return true;
                     }}});
    // Loads inside the call, unlike loadScene below, which only leaves a request for the next
    // frame.
    ASSERT_TRUE(e.loadSceneNow("One"));
    e.frame(kDt);
    // Leaves a waiting routine and a delayed call in the old scene. Both would fall due within the
    // 2 s run if the load did not drop them.
    old->startRoutine("Ticker");
    old->invoke("Hit", 0.1);
    e.loadScene("Two");
    EXPECT_EQ(e.sceneName(), "One");
    EXPECT_EQ(e.sceneIndex(), 0);
    trace_.clear();
    // The first of these frames removes the old scene, so the pointer to its probe must not be
    // used from here on.
    e.runFor(2.0, kDt);
    EXPECT_EQ(e.sceneName(), "Two");
    EXPECT_EQ(e.sceneIndex(), 1);
    EXPECT_EQ(count("one.tick1"), 0u);
    EXPECT_EQ(count("one.Hit"), 0u);
    // The old scene is taken down before the new one is created, so the two do not overlap.
    EXPECT_LT(indexOf("one.remove"), indexOf("two.create"));
    // Checks that the old scene's waits are gone from the engine's lists, not just skipped.
    EXPECT_EQ(e.pendingRoutineCount(), 0u);
    EXPECT_EQ(e.pendingDelayedCallCount(), 0u);
}

TEST_F(EngineTest, SurvivingObjectKeepsItsStateAcrossLoads) {
    e.setBuildList({{"One",
                     [&](Engine& en, std::string&) {
                         auto& m = en.createObject("Music");
                         probe(m, "m");
                         en.keepAcrossLoads(m);
                         return true;
                     }},
                    {"Two", [](Engine&, std::string&) { return true; }}});
    e.loadSceneNow("One");
    e.frame(kDt);
    e.loadScene("Two");
    // loadScene has only made a request so far, so anything the load does to the kept object would
    // show up after this clear.
    trace_.clear();
    e.frame(kDt);
    EXPECT_EQ(count("m.remove"), 0u);
    EXPECT_EQ(count("m.create"), 0u);
    EXPECT_NE(e.findPath("Music"), nullptr);
}

TEST_F(EngineTest, CopiesRunCreationInsideTheCallAndPointInternalRefsAtTheCopy) {
    SceneObject* tmpl = nullptr;
    SceneObject* outside = nullptr;
    e.buildScene("S", [&](Engine& en) {
        outside = &en.createObject("Outside");
        tmpl = &en.createObject("Piece");
        auto& child = en.createObject("Child", tmpl);
        auto& p = probe(*tmpl, "t");
        // One reference that stays inside the copied tree and, on the child, one that leaves it.
        // The copy has to treat them differently.
        p.other = child.ref();
        auto& q = probe(child, "c");
        q.other = outside->ref();
        tmpl->setActive(false);
    });
    EXPECT_EQ(count("t.create"), 0u);  // inactive template: no steps
    e.frame(kDt);
    tmpl->setActive(true);  // copies of an active template are active
    // The copy takes over the label, so it writes "t" lines too. Clearing after the template was
    // shown leaves only the copy's creation to count.
    trace_.clear();
    SceneObject& copy = e.instantiate(*tmpl, Vec3(5, 0, 0), kIdentity);
    EXPECT_EQ(count("t.create"), 1u);  // inside the call
    EXPECT_EQ(count("t.start"), 0u);
    auto* cp = copy.getComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    // The inner reference now points to the copy's own child, not the template's; the outer one
    // still points to the same shared object.
    EXPECT_EQ(cp->other.get(), copy.find("Child"));
    EXPECT_EQ(copy.find("Child")->getComponent<Probe>()->other.get(), outside);
    EXPECT_FLOAT_EQ(copy.position().x, 5);
    e.frame(kDt);
    EXPECT_EQ(count("t.start"), 2u);  // the shown template and its copy
}

// Copies made after others were removed reuse their storage; they must behave as the first
// copies did, and references to the removed ones must stay empty.
TEST_F(EngineTest, CopiesAfterRemovalsStartAfreshAndOldReferencesStayEmpty) {
    SceneObject* tmpl = nullptr;
    e.buildScene("S", [&](Engine& en) {
        tmpl = &en.createObject("A long template name");
        auto& child = en.createObject("Child", tmpl);
        probe(*tmpl, "t").other = child.ref();
        tmpl->setActive(false);
    });
    tmpl->setActive(true);
    e.frame(kDt);
    std::vector<Ref<SceneObject>> gone;
    std::vector<Ref<Probe>> goneProbes;
    // From the second round on, a copy can take the storage that the round before gave back.
    for (int round = 0; round < 3; ++round) {
        trace_.clear();
        SceneObject& copy = e.instantiate(*tmpl);
        auto* p = copy.getComponent<Probe>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(copy.name(), "A long template name(Clone)");
        EXPECT_EQ(p->other.get(), copy.find("Child")) << "round " << round;
        // A reused component must not carry over the started mark of the one that was there
        // before.
        EXPECT_FALSE(p->started());
        EXPECT_EQ(count("t.create"), 1u);
        // Its first wait is 0.5 s and the copy is gone two frames later, so the routine is still
        // waiting when its object is removed.
        p->startRoutine("Ticker");
        e.frame(kDt);
        EXPECT_TRUE(p->started());
        EXPECT_EQ(count("t.start"), 1u) << "round " << round;
        for (const auto& r : gone) EXPECT_FALSE(r) << "a removed copy reads empty, round " << round;
        for (const auto& r : goneProbes) EXPECT_FALSE(r);
        // Taken while the copy is still live; the following rounds check that these references
        // read empty even if the storage is in use again.
        gone.push_back(copy.ref());
        goneProbes.push_back(p->ref<Probe>());
        e.destroy(copy);
        e.frame(kDt);
    }
    EXPECT_EQ(e.pendingRoutineCount(), 0u) << "the removed copies' routines ended with them";
}

TEST_F(EngineTest, RemovalHappensAtTheEndOfTheFrame) {
    SceneObject* a = nullptr;
    e.buildScene("S", [&](Engine& en) {
        a = &en.createObject("A");
        probe(*a, "a");
    });
    e.frame(kDt);
    Ref<SceneObject> r = a->ref();
    // Only marks the object. Until the end of the next frame it can be found, and its references
    // stay valid.
    e.destroy(*a);
    EXPECT_TRUE(r);  // still live after the call
    EXPECT_EQ(e.find("A"), a);
    trace_.clear();
    e.frame(kDt);
    // Its steps of this frame still ran; then on-disable and removal.
    EXPECT_LT(indexOf("a.late"), indexOf("a.hide"));
    EXPECT_LT(indexOf("a.hide"), indexOf("a.remove"));
    EXPECT_FALSE(r);
    EXPECT_EQ(e.find("A"), nullptr);
}

TEST_F(EngineTest, StartingARoutineOnAnInactiveObjectIsRefused) {
    SceneObject* a = nullptr;
    Probe* p = nullptr;
    e.buildScene("S", [&](Engine& en) {
        a = &en.createObject("A");
        p = &probe(*a, "a");
    });
    a->setActive(false);
    log::Capture cap;
    // Refused before the first step: the call gives a false result, the body does not run, and the
    // log says why.
    EXPECT_FALSE(p->startRoutine("Ticker"));
    EXPECT_EQ(count("a.tick0"), 0u);
    EXPECT_TRUE(cap.contains("inactive"));
}

TEST_F(EngineTest, ComponentsCreatedInUpdateStartBeforeTheLatePhase) {
    // Makes one object from inside the frame phase; the flag keeps later frames from making more.
    struct Spawner : Component {
        bool done = false;
        void onFrame() override {
            if (done) return;
            done = true;
            auto& o = engine().createObject("New");
            auto& p = o.addComponent<Probe>();
            p.label = "n";
        }
    };
    e.buildScene("S", [&](Engine& en) { en.createObject("Sp").addComponent<Spawner>(); });
    e.frame(kDt);
    EXPECT_LT(indexOf("n.start"), indexOf("n.late"));
    // An object made during the frame phase joins the late phase of that same frame, but not the
    // frame phase already under way.
    EXPECT_EQ(count("n.frame"), 0u);  // first per-frame step next frame
    e.frame(kDt);
    EXPECT_EQ(count("n.frame"), 1u);
}

TEST_F(EngineTest, TransformHierarchyComposes) {
    e.buildScene("S", [&](Engine& en) {
        auto& parent = en.createObject("P");
        parent.setPosition({1, 0, 0});
        parent.setEulerAngles({0, 90, 0});
        auto& child = en.createObject("C", &parent);
        child.setLocalPosition({0, 0, 1});
        // The parent's yaw of 90 turns local +z into world +x, so (0, 0, 1) lands at (1, 0, 0) +
        // (1, 0, 0) = (2, 0, 0).
        Vec3 w = child.position();
        EXPECT_NEAR(w.x, 2, 1e-5);
        EXPECT_NEAR(w.z, 0, 1e-5);
        EXPECT_NEAR(child.forward().x, 1, 1e-5);  // yaw 90 faces +x
        // The way back: the offset from the parent is (0, 0, -3), and since local +x points to
        // world -z under this yaw, the local position becomes (3, 0, 0).
        child.setPosition({1, 0, -3});
        EXPECT_NEAR(child.localPosition().z, -0.0, 1e-5);
        EXPECT_NEAR(child.localPosition().x, 3, 1e-5);
    });
}

}  // namespace

#include "platform/core/scene_error.h"

namespace {
// Asks for entries that a list of two does not have, once past the end and once with a negative
// index. The counter goes up only if a request returns.
struct Needy : Component {
    std::vector<int> levels{1, 2};
    int after = 0;
    void onFrame() override {
        need(levels, 5, "levels");
        ++after;
    }
    Routine Seq() {
        // The wait moves the failure out of the start call and into the engine's own resuming of
        // the routine, where the error has to be caught as well.
        co_await WaitNextFrame{};
        need(levels, -1, "levels");
        ++after;
    }
};

TEST(SceneErrors, AMissingEntryEndsTheStepWithTheObjectAndFieldNamed) {
    registerType<Needy>(testsupport::session().types(), "Needy").op("Seq", &Needy::Seq);
    Engine e;
    Needy* n = nullptr;
    e.buildScene("S", [&](Engine& en) { n = &en.createObject("Holder").addComponent<Needy>(); });
    log::Capture cap;
    e.frame(0.02);
    EXPECT_TRUE(cap.contains("Needy on 'Holder'"));
    EXPECT_TRUE(cap.contains("field 'levels' has no entry 5"));
    n->startRoutine("Seq");
    e.frame(0.02);
    EXPECT_TRUE(cap.contains("routine 'Seq' of Needy on 'Holder' failed"));
    // Neither the frame hook nor the routine got past its failed request.
    EXPECT_EQ(n->after, 0);
    EXPECT_EQ(e.pendingRoutineCount(), 0u);
    e.frame(0.02);  // the game goes on
    EXPECT_EQ(e.time().frameCount, 3u);
}
}  // namespace

namespace {
TEST(ComponentRemoval, ARemovedComponentIsFreedAtTheEndOfTheFrame) {
    Engine e;
    SceneObject* o = nullptr;
    e.buildScene("S", [&](Engine& en) {
        o = &en.createObject("Car");
        o->addComponent<Quiet>();
    });
    e.frame(0.02);
    Ref<Quiet> r = o->getComponent<Quiet>()->ref<Quiet>();
    // Removes the component alone; its object stays and ends up with an empty component list.
    e.destroy(*r);
    EXPECT_TRUE(r);  // live until the end of the frame
    e.frame(0.02);
    EXPECT_FALSE(r);
    EXPECT_EQ(o->getComponent<Quiet>(), nullptr);
    EXPECT_TRUE(o->components().empty());
}
}  // namespace

namespace {
TEST(SceneErrors, NeedOnAListOfReferencesGivesTheTarget) {
    Engine e;
    SceneObject* a = nullptr;
    e.buildScene("S", [&](Engine& en) { a = &en.createObject("A"); });
    // One reference to a live object and one that is empty, to tell an empty entry from a missing
    // one.
    std::vector<Ref<SceneObject>> list{a->ref(), {}};
    SceneObject& got = need(list, 0, "list");  // a non-const list must give the object itself
    EXPECT_EQ(&got, a);
    // Index 1 exists but refers to nothing, and index 2 is past the end. Both raise the same kind
    // of error, so a caller gets a usable object or no return.
    EXPECT_THROW(need(list, 1, "list"), SceneError);
    EXPECT_THROW(need(list, 2, "list"), SceneError);
}
}  // namespace

namespace {
// Looks for a tag that is given only after this component was added, so it finds it only if
// creation waits for the whole scene to be built.
struct Seeker : Component {
    bool sawLater = false;
    void onCreate() override { sawLater = engine().findWithTag("Later") != nullptr; }
};

TEST(SceneLoad, CreationStepsSeeObjectsLaterInTheScene) {
    Engine e;
    Seeker* s = nullptr;
    e.buildScene("S", [&](Engine& en) {
        s = &en.createObject("First").addComponent<Seeker>();
        en.createObject("Second").setTag("Later");
    });
    EXPECT_TRUE(s->sawLater);
}
}  // namespace

namespace {

// Asks for more than a budget allows in its start-up: copies of a template, routines that wait
// for ever, or delayed calls.
struct Greedy : Component {
    enum class Ask { Copies, Routines, DelayedCalls } ask = Ask::Copies;
    SceneObject* tpl = nullptr;
    int made = 0;
    // A wait this long does not end during the test, so every routine started stays in the count.
    Routine Wait() { co_await WaitSeconds{1e9}; }
    void Nothing() {}
    void onStart() override {
        // The loop has no exit of its own. The error raised at the budget leaves onStart, and
        // since the counter comes last, it holds the number of requests that succeeded.
        for (;;) {
            if (ask == Ask::Copies) engine().instantiate(*tpl);
            if (ask == Ask::Routines) startRoutine(Wait());
            if (ask == Ask::DelayedCalls) invoke("Nothing", 1e9);
            ++made;
        }
    }
};

}  // namespace

TEST(EngineBudgets, CopiesRoutinesAndDelayedCallsStopAtTheirBudgetWithAnErrorNamingTheObject) {
    registerType<Greedy>(testsupport::session().types(), "Greedy").op("Nothing", &Greedy::Nothing);
    struct Case {
        Greedy::Ask ask;
        int made;
        const char* said;
    };
    const Case cases[] = {
        {Greedy::Ask::Copies, 50000,
         "more than 50000 copies in one frame (a scene budget): 'Tpl' is not copied"},
        {Greedy::Ask::Routines, 10000, "more than 10000 routines running (a scene budget)"},
        {Greedy::Ask::DelayedCalls, 10000,
         "more than 10000 delayed calls pending (a scene budget): 'Nothing'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // A new engine for each case, so no copies, routines or calls from the case before count
        // towards the budget.
        Engine e;
        Greedy* g = nullptr;
        e.buildScene("S", [&](Engine& en) {
            SceneObject& tpl = en.createObject("Tpl");
            tpl.setActive(false);
            g = &en.createObject("Asker").addComponent<Greedy>();
            g->ask = c.ask;
            g->tpl = &tpl;
        });
        log::Capture cap;
        e.frame(0.02);
        // The budget itself is still granted: request 50000 for copies succeeds and request 50001
        // fails.
        EXPECT_EQ(g->made, c.made);
        // One line only: the error ends the step instead of being repeated for further requests.
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_NE(cap.lines()[0].text.find("'Asker'"), std::string::npos) << cap.lines()[0].text;
        EXPECT_NE(cap.lines()[0].text.find(c.said), std::string::npos) << cap.lines()[0].text;
        if (c.ask == Greedy::Ask::Copies) {
            // The budget is per frame: the next frame may copy again.
            e.frame(0.02);
            EXPECT_NO_THROW(e.instantiate(*g->tpl));
        }
    }
}

namespace {
// Overrides its frame step out of sight of the registry (non-public).
struct HiddenStepper : Component {
    int frames = 0;

  protected:
    void onFrame() override { ++frames; }
};

// The kept lists (a type's components, objects by tag) follow every change to the scene, as a
// fresh find does.
TEST(FindCache, KeptListsFollowCreationShowHideTagsReparentingCopiesAndRemoval) {
    registerType<Quiet>(testsupport::session().types(), "Quiet");
    registerType<HiddenStepper>(testsupport::session().types(), "HiddenStepper");
    Engine e;
    SceneObject& a = e.createObject("A");
    SceneObject& b = e.createObject("B", &a);
    SceneObject& c = e.createObject("C");
    a.addComponent<Quiet>();
    b.addComponent<Quiet>();
    auto& stepper = e.createObject("D").addComponent<HiddenStepper>();
    KeptComponent<Quiet> kept;  // asked of two objects in turn
    bool cGone = false;
    // Compares each kept answer with a fresh search. It runs after every step, so a list that
    // missed one change fails under that step's name.
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(e.liveComponents<Quiet>(), e.findComponents<Quiet>());
        EXPECT_EQ(e.liveWithTag("Coin"), e.findAllWithTag("Coin"));
        // Asks about two objects in turn with the same helper, so an answer remembered for one
        // would be wrong for the other. Once c is removed, its pointer is not touched and a takes
        // its place.
        for (SceneObject* o : {&a, cGone ? &a : &c})
            EXPECT_EQ(kept.of(*o, e.structureVersion()), o->getComponent<Quiet>());
    };
    // The steps run in this order and build on each other. The first changes nothing, so that the
    // lists are already filled when the first real change comes.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"first look", [] {}},
        {"tag objects",
         [&] {
             a.setTag("Coin");
             c.setTag("Coin");
         }},
        {"hide the parent", [&] { a.setActive(false); }},
        {"show it again", [&] { a.setActive(true); }},
        {"add a component", [&] { c.addComponent<Quiet>(); }},
        {"move a child", [&] { b.setParent(&c); }},
        {"retag one",
         [&] {
             a.setTag("Untagged");
             b.setTag("Coin");
         }},
        {"copy an object", [&] { e.instantiate(a); }},
        {"remove a component", [&] { e.destroy(*a.getComponent<Quiet>()); }},
        {"end of the frame", [&] { e.frame(1.0 / 64); }},
        {"remove an object",
         [&] {
             // The earlier move put b under c, so this removes b as well, and neither may be used
             // afterwards.
             e.destroy(c);
             e.frame(1.0 / 64);
             cGone = true;
         }},
    };
    for (auto& [name, step] : steps) {
        step();
        same(name);
    }
    EXPECT_GE(stepper.frames, 1);  // a hook the registry could not see still runs
}
}  // namespace

namespace {
struct FirstService {
    int value = 7;
};
struct LaterService {
    explicit LaterService(Engine& e) : engine(e) {}
    // Runs during the engine's teardown and asks it for both services. The answers go to static
    // members because this object is gone when the test reads them; -1 stands for not found.
    ~LaterService() {
        const FirstService* first = engine.findService<FirstService>();
        seenOnTeardown = first ? first->value : -1;
        selfOnTeardown = engine.findService<LaterService>() != nullptr;
    }
    Engine& engine;
    // Both starting values would fail the test, so it passes only if the destructor really ran.
    static inline int seenOnTeardown = 0;
    static inline bool selfOnTeardown = true;
};
}  // namespace

// One service of a type per engine, made on first use; torn down last made first, while the
// ones made before are still found.
TEST(Services, OnePerEngineAndTornDownLastMadeFirst) {
    {
        // The inner scope ends both engines before the checks on teardown.
        Engine one, two;
        // findService only looks, whereas service also makes what is missing, so the order of
        // these calls matters.
        EXPECT_EQ(one.findService<FirstService>(), nullptr);
        FirstService& a = one.service<FirstService>();
        EXPECT_EQ(&one.service<FirstService>(), &a);
        EXPECT_EQ(one.findService<FirstService>(), &a);
        EXPECT_EQ(two.findService<FirstService>(), nullptr);
        EXPECT_NE(&two.service<FirstService>(), &a);
        // Differs from the starting value of 7, so reading 11 at teardown proves that the original
        // instance was found, not a new one.
        a.value = 11;
        one.service<LaterService>();
    }
    EXPECT_EQ(LaterService::seenOnTeardown, 11);
    EXPECT_FALSE(LaterService::selfOnTeardown);
}

// Lines reuse kept room (the logger's own line, a capture's recorded ones): each must still
// read exactly as written, after longer ones, after clear(), past the room made ready, and
// when a sink writes a line while it handles one.
TEST(LogLines, KeptRoomNeverLeaksAnEarlierLineIntoALaterOne) {
    log::Capture cap(1);
    // Written first and longest, so any text left over from it would show in the short and the
    // empty line after it.
    const std::string longLine(300, 'x');
    log::info(longLine);
    log::warning("short");
    log::error("");
    ASSERT_EQ(cap.lines().size(), 3u);
    EXPECT_EQ(cap.lines()[0].text, longLine);
    EXPECT_EQ(cap.lines()[1].text, "short");
    EXPECT_EQ(cap.lines()[1].level, log::Level::Warning);
    EXPECT_EQ(cap.lines()[2].text, "");
    cap.clear();
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_FALSE(cap.contains("short"));
    log::info("again");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].text, "again");

    std::vector<std::string> seen;
    // The old sink is kept and put back below; otherwise the logger would go on calling a function
    // that refers to this test's local list.
    log::Sink previous = log::setSink([&](const log::Line& l) {
        seen.push_back(l.text);
        if (l.text == "outer") {
            // Goes through this same sink. Its text is not "outer", so the nesting stops after one
            // level.
            log::info("inner");
            seen.push_back(l.text);  // the outer line is intact after the inner one
        }
    });
    log::info("outer");
    log::setSink(std::move(previous));
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner", "outer"}));
}

namespace {
struct Loader : Component {
    int resumed = 0;
    Routine LoadThenWait() {
        co_await WaitNextFrame{};
        // Runs in the middle of the engine's pass over waiting routines. The routine can go on
        // afterwards because its object is kept across loads.
        engine().loadSceneNow("Two");
        co_await WaitNextFrame{};
        trace("loader.after");
    }
    Routine Wait() {
        co_await WaitNextFrame{};
        ++resumed;
    }
};
}  // namespace

// The frame's lists keep room made after a scene build. A build from inside a routine happens
// while the engine walks the waiting routines: the walk must go on over every one of them.
TEST_F(EngineTest, ASceneLoadedFromARoutineLeavesTheRestOfTheWaitsToResume) {
    registerType<Loader>(testsupport::session().types(), "Loader");
    Loader* loader = nullptr;
    e.setBuildList({{"One",
                     [&](Engine& en, std::string&) {
                         auto& keeper = en.createObject("Keeper");
                         loader = &keeper.addComponent<Loader>();
                         en.keepAcrossLoads(keeper);
                         return true;
                     }},
                    {"Two", [](Engine&, std::string&) { return true; }}});
    ASSERT_TRUE(e.loadSceneNow("One"));
    e.frame(kDt);
    // Many more than one wait has to follow, so that a pass cut short by the load shows in the
    // count.
    constexpr int kWaits = 1500;  // past any room kept ahead
    // Started ahead of the other waits, so that they are still to be resumed when the scene
    // changes.
    loader->startRoutine(loader->LoadThenWait());
    for (int i = 0; i < kWaits; ++i) loader->startRoutine(loader->Wait());
    e.frame(kDt);
    EXPECT_EQ(e.sceneName(), "Two");
    // All of them resumed in the same frame as the load, none lost and none run twice.
    EXPECT_EQ(loader->resumed, kWaits);
    // The second wait was asked for during the last frame's pass, so it ends only in this one.
    e.frame(kDt);
    EXPECT_EQ(count("loader.after"), 1u);
    EXPECT_EQ(e.pendingRoutineCount(), 0u);
}
