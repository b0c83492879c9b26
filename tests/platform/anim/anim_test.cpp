// Keyframe curves, animation players (events, play rules, tracks) and animators.
#include <gtest/gtest.h>

#include <limits>

#include "platform/anim/anim_codecs.h"
#include "platform/anim/anim_types.h"
#include "platform/anim/animation_player.h"
#include "platform/anim/animator.h"
#include "platform/anim/curve.h"
#include "platform/anim/curve_codec.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Used as a key's tangent, infinity marks a stepped segment instead of a slope.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(CurveTest, EvaluatesHermiteSegmentsAndHoldsOutsideTheKeys) {
    // A key is time, value, incoming tangent, outgoing tangent. With flat tangents, t = 0.5 is a
    // quarter of the way, and 3 x 0.25^2 - 2 x 0.25^3 = 0.15625 of the rise of 10 gives 1.5625.
    // The ramp is a straight line, so t = 1 gives 2 x 1/4 = 0.5.
    const Curve ease{{0, 0, 0, 0}, {2, 10, 0, 0}};
    const Curve ramp = Curve::linear(0, 0, 4, 2);
    struct Case {
        const Curve* curve;
        float t, expected;
    };
    const Case cases[] = {
        {&ease, 0.5f, 1.5625f}, {&ease, 1, 5},  {&ease, 0, 0},    {&ease, 2, 10},
        {&ease, -3, 0},         {&ease, 7, 10}, {&ramp, 1, 0.5f}, {&ramp, 3, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve->evaluate(c.t), c.expected, 1e-5f) << "t=" << c.t;

    // A curve without keys evaluates to 0 instead of failing, and a constant holds for negative
    // times as well.
    EXPECT_EQ(Curve().evaluate(3), 0.f);
    EXPECT_EQ(Curve::constant(4).evaluate(-1), 4.f);
    // Keys given out of order are sorted.
    EXPECT_NEAR(Curve({{2, 10, 0, 0}, {0, 0, 0, 0}}).evaluate(0.5f), 1.5625f, 1e-5f);
}

TEST(CurveTest, InfiniteTangentMakesAStep) {
    // Either side of a segment can make the step: the outgoing tangent of its left key or the
    // incoming one of its right key, with either sign of infinity. The left value holds until the
    // right key's time is reached exactly.
    const Curve outStep{{0, 1, 0, kInf}, {1, 5, 0, 0}, {2, 3, 0, 0}};
    const Curve inStep{{0, 1, 0, 0}, {1, 5, -kInf, 0}};
    for (float t : {0.f, 0.5f, 0.999f}) {
        EXPECT_EQ(outStep.evaluate(t), 1.f) << t;
        EXPECT_EQ(inStep.evaluate(t), 1.f) << t;
    }
    EXPECT_EQ(outStep.evaluate(1), 5.f);
    EXPECT_EQ(inStep.evaluate(1), 5.f);
    EXPECT_GT(outStep.evaluate(1.5f), 3.f);  // the next segment is smooth again
}

TEST(CurveTest, SceneValueRoundTripsAndRejectsBadKeys) {
    LoadContext ctx;
    Curve c;
    // A key may leave out both tangents, which then read as 0; that is why the value at 0.5
    // matches the flat curve's 1.5625. JSON has no literal for infinity, so it is spelled as a
    // string.
    readField(json::parse(R"([[0, 0, 0, 0], [2, 10], [3, 4, "inf", 0]])"), c, ctx);
    ASSERT_TRUE(ctx.ok()) << ctx.errors.front();
    ASSERT_EQ(c.length(), 3u);
    EXPECT_NEAR(c.evaluate(0.5f), 1.5625f, 1e-5f);
    EXPECT_TRUE(std::isinf(c.keys()[2].inTangent));
    Curve back;
    readField(writeField(c), back, ctx);
    ASSERT_TRUE(ctx.ok());
    // 2.5 lies in the segment that ends in the infinite tangent, so the two results agree only if
    // writeField() and readField() carry the infinity through.
    EXPECT_EQ(back.evaluate(2.5f), c.evaluate(2.5f));

    // A key takes two or four numbers, so one or three are refused, as are a time that is not a
    // number and a value that is not a list. Each text gets its own context, since errors collect
    // in it.
    for (const char* bad :
         {R"([[1]])", R"([[0, 1, 2]])", R"([["a", 1]])", R"(5)", R"({"points": []})"}) {
        LoadContext bc;
        Curve x;
        readField(json::parse(bad), x, bc);
        EXPECT_FALSE(bc.ok()) << bad;
    }
}

// Collects what the Listeners were told, in order. It is global because several objects in a scene
// can hold a Listener and the order between them matters; SetUp() empties it for each test.
std::vector<std::string> gHeard;

// The receiving end of both mechanisms under test: clip events call its operations by name, and a
// track drives `value`. Both need the registration in SetUp().
struct Listener : Component {
    void Hit(int n) { gHeard.push_back("hit " + std::to_string(n)); }
    void Begin() { gHeard.push_back("begin"); }
    void End() { gHeard.push_back("end"); }
    float value = 0;
};

// Builds an object with a Listener and a player, plus two children for tracks to act on. SetUp()
// runs no frame, so each test begins with the default clip started and no event heard yet.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gHeard.clear();
        registerAnimTypes(testsupport::session().types());
        registerType<Listener>(testsupport::session().types(), "Listener")
            .field("value", &Listener::value)
            .op("Hit", &Listener::Hit)
            .op("Begin", &Listener::Begin)
            .op("End", &Listener::End);

        intro = std::make_shared<AnimationClip>();
        intro->name = "Intro";
        intro->length = 1;
        // The events are added out of time order, so firing them in order depends on the clip
        // sorting them.
        intro->addEvent(0.5f, "Hit", Arg(2));
        intro->addEvent(0.25f, "Hit", Arg(1));
        intro->addEvent(0.f, "Begin");
        intro->addEvent(1.f, "End");
        // Track paths are relative to the player's object, and an empty path means that object
        // itself. The infinite tangent on `active` keeps Prop hidden until 0.5 s and then shows it
        // at once.
        intro->addTrack("Cam", "position.z", Curve::linear(0, 0, 1, 10));
        intro->addTrack("", "Listener.value", Curve::linear(0, 0, 1, 1));
        intro->addTrack("Prop", "active", Curve{{0, 0, 0, kInf}, {0.5f, 1, 0, 0}});
        idle = std::make_shared<AnimationClip>();
        idle->name = "Idle";
        idle->length = 0.5f;
        idle->loop = true;
        idle->addEvent(0.25f, "Hit", Arg(9));

        e.buildScene("S", [&](Engine& en) {
            obj = &en.createObject("Cutscene");
            cam = &en.createObject("Cam", obj);
            prop = &en.createObject("Prop", obj);
            // Prop starts hidden, so finding it active after the clip can be put down to the
            // track.
            prop->setActive(false);
            listener = &obj->addComponent<Listener>();
            player = &obj->addComponent<AnimationPlayer>();
            player->clip = intro;
            player->clips = {idle};
        });
    }

    // A power of two, so frame times add up without rounding and events at quarter seconds are met
    // exactly.
    static constexpr double kDt = 1.0 / 64;
    Engine e;
    AnimationClipPtr intro, idle;
    SceneObject *obj = nullptr, *cam = nullptr, *prop = nullptr;
    Listener* listener = nullptr;
    AnimationPlayer* player = nullptr;
};

TEST_F(PlayerTest, EventsFireOnceEachWhenPassedInTimeOrder) {
    // playAutomatically started the default clip when the scene was shown.
    ASSERT_TRUE(player->isPlaying("Intro"));
    e.frame(kDt);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"begin"}));  // an event at 0 fires at the start
    e.runFrames(11, kDt);                                    // 0.1875 s in
    e.frame(0.32);                                           // one long frame passes 0.25 and 0.5
    EXPECT_EQ(gHeard, (std::vector<std::string>{"begin", "hit 1", "hit 2"}));
    // About 0.51 s have gone by, so a further second runs well past the clip's end. Each name
    // still appears once, which rules out a second firing on the way.
    e.runFor(1.0, kDt);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"begin", "hit 1", "hit 2", "end"}));
    // A non-looping clip ends on its last pose, stopped and rewound.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->state("Intro")->time, 0.f);
    EXPECT_FLOAT_EQ(cam->localPosition().z, 10.f);
    EXPECT_FLOAT_EQ(listener->value, 1.f);
    EXPECT_TRUE(prop->activeSelf());
}

TEST_F(PlayerTest, LoopingClipFiresItsEventsEveryLap) {
    // Intro is replaced before a frame has run, so its event at time 0 is not heard and the list
    // holds nothing but Idle's.
    ASSERT_TRUE(player->play("Idle"));
    EXPECT_FALSE(player->isPlaying("Intro"));  // playing one stops the others
    e.runFor(1.25, kDt);                       // laps at 0.25, 0.75, 1.25
    EXPECT_EQ(gHeard, (std::vector<std::string>{"hit 9", "hit 9", "hit 9"}));
    EXPECT_TRUE(player->isPlaying("Idle"));
}

TEST_F(PlayerTest, PlayContinuesIfPlayingAndFailsForUnknownOrHidden) {
    e.runFor(0.5, kDt);
    const float before = player->state("Intro")->time;
    EXPECT_GT(before, 0.4f);
    // Without a name, play() means the default clip. Asking for a clip that is already running
    // succeeds and leaves its time alone.
    EXPECT_TRUE(player->play());
    EXPECT_EQ(player->state("Intro")->time, before);  // no rewind
    EXPECT_FALSE(player->play("NoSuchClip"));

    player->stop();
    EXPECT_FALSE(player->isPlaying());
    obj->setActive(false);
    EXPECT_FALSE(player->play("Intro"));  // asked while hidden: lost
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayerTest, SettingTimeJumpsWithoutEventsAndSampleAppliesAtOnce) {
    e.frame(kDt);
    gHeard.clear();
    player->state("Intro")->time = 0.75f;
    // sample() applies the pose without a frame: 0.75 of the ramp from 0 to 10 puts the Cam at
    // 7.5. The events at 0.25 and 0.5 lie before the new time and stay silent.
    player->sample();
    EXPECT_NEAR(cam->localPosition().z, 7.5f, 1e-4f);
    EXPECT_TRUE(gHeard.empty());
    player->state("Intro")->time = player->state("Intro")->length();  // skip to the end
    e.frame(kDt);
    EXPECT_TRUE(gHeard.empty());  // End at 1.0 was jumped over, not passed
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(cam->localPosition().z, 10.f);
}

TEST_F(PlayerTest, EventWithoutAReceiverIsAnError) {
    auto odd = std::make_shared<AnimationClip>();
    odd->name = "Odd";
    odd->length = 1;
    odd->addEvent(0.1f, "NobodyHasThis");
    player->addClip(odd);
    ASSERT_TRUE(player->play("Odd"));
    // The capture is opened before the run, as the complaint is logged when playback passes 0.1 s,
    // not when the clip is added or started.
    log::Capture cap;
    e.runFor(0.25, kDt);
    EXPECT_TRUE(cap.contains("NobodyHasThis"));
}

TEST_F(PlayerTest, ClipsReadFromSceneValues) {
    LoadContext ctx;
    AnimationClipPtr c;
    // Reading a full description also enters the clip in the library under its name. The curve is
    // a straight 45 degrees per second, which gives the 45 degrees expected after one second.
    readField(json::parse(R"({"name": "DoorOpen", "length": 2,
        "events": [{"time": 1.5, "function": "Hit", "parameter": 4}, {"time": 0.5, "function": "Begin"}],
        "tracks": [{"path": "Cam", "property": "rotation.y", "curve": [[0, 0, 45, 45], [2, 90, 45, 45]]}]})"),
              c, ctx);
    ASSERT_TRUE(ctx.ok()) << ctx.errors.front();
    ASSERT_EQ(c->events.size(), 2u);
    EXPECT_EQ(c->events[0].function, "Begin");  // sorted by time
    EXPECT_EQ(AnimationLibrary::current().find("DoorOpen"), c);
    AnimationClipPtr byName;
    // A plain string is looked up in the library and yields the same shared clip, not a copy. A
    // name it does not know leaves an error in the context.
    readField(json("DoorOpen"), byName, ctx);
    EXPECT_EQ(byName, c);
    readField(json("NoSuchClip"), byName, ctx);
    EXPECT_FALSE(ctx.ok());

    player->addClip(c);
    player->play("DoorOpen");
    e.runFor(1.0, kDt);
    EXPECT_NEAR(cam->localEulerAngles().y, 45.f, 0.5f);
}

// What a track sets is looked up once, but follows the scene: objects and components that
// replace the first targets, renames, and removals.
TEST_F(PlayerTest, TracksFollowReplacedRenamedAndRemovedTargets) {
    e.frame(kDt);
    EXPECT_GT(cam->localPosition().z, 0);
    e.destroy(*cam);
    e.destroy(*listener);
    // A frame runs while both targets are gone, so the player has to let go of the destroyed
    // objects before their replacements exist.
    e.frame(kDt);
    SceneObject& cam2 = e.createObject("Cam", obj);
    auto& listener2 = obj->addComponent<Listener>();
    e.frame(kDt);
    const float z = cam2.localPosition().z;
    EXPECT_GT(z, 0) << "the new Cam is moved";
    EXPECT_GT(listener2.value, 0) << "the new Listener is set";
    log::Capture cap;
    // The capture is already open when the name changes. The object then keeps its position,
    // because the path is matched by name and nothing called Cam is left.
    cam2.setName("Other");
    e.frame(kDt);
    EXPECT_EQ(cam2.localPosition().z, z) << "a renamed object is no longer the track's";
    EXPECT_TRUE(cap.contains("no object at path 'Cam'"));
}

// Players with nothing to play rest out of the animation phase. Woken by another player's event,
// each plays when it would have had it never rested: in that same phase when it comes later in
// the phase's order, in the next frame's when it comes earlier.
struct Starter : Component {
    std::vector<AnimationPlayer*> players;
    void Go() {
        for (AnimationPlayer* p : players) p->play();
    }
};

TEST_F(PlayerTest, RestingPlayersWokenByAnEventPlayWhenTheyWouldHaveWithoutResting) {
    registerType<Starter>(testsupport::session().types(), "Starter").op("Go", &Starter::Go);
    // Makes a one-second clip with a single event. For the resting players that event is at time
    // 0, so the hit is heard in the frame in which they first play.
    auto clipWith = [](const char* name, float at, const char* fn, Arg arg) {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        c->length = 1;
        c->addEvent(at, fn, arg);
        return c;
    };
    AnimationPlayer *before = nullptr, *after = nullptr;
    // Creation order is what the test turns on: Before, Kicker, After. Kicker's player starts by
    // itself and calls Go at 0.25 s, while the other two have playAutomatically off.
    e.buildScene("Order", [&](Engine& en) {
        auto resting = [&](const char* name, int hit) {
            SceneObject& o = en.createObject(name);
            o.addComponent<Listener>();
            auto& p = o.addComponent<AnimationPlayer>();
            p.clip = clipWith("Mark", 0, "Hit", Arg(hit));
            p.playAutomatically = false;
            return &p;
        };
        before = resting("Before", 0);
        SceneObject& kicker = en.createObject("Kicker");
        auto& starter = kicker.addComponent<Starter>();
        kicker.addComponent<AnimationPlayer>().clip = clipWith("Kick", 0.25f, "Go", {});
        after = resting("After", 2);
        starter.players = {before, after};
    });
    e.runFrames(15, kDt);  // 0.234 s: both have rested for a while
    EXPECT_TRUE(gHeard.empty());
    e.frame(kDt);  // passes 0.25
    // Go() starts Before first, yet After is heard first. Before's turn in this phase had already
    // gone by when the event fired, so its hit comes a frame later.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"hit 2"}));
    e.frame(kDt);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"hit 2", "hit 0"}));
    EXPECT_TRUE(before->isPlaying() && after->isPlaying());
    // Both clips last one second, so 64 more frames bring them to their end. The play() that
    // follows comes from outside the phase, and the event at 0 fires again.
    e.runFor(1.0, kDt);  // both end, rest again, and play again when asked
    EXPECT_FALSE(before->isPlaying() || after->isPlaying());
    ASSERT_TRUE(after->play());
    e.frame(kDt);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"hit 2", "hit 0", "hit 2"}));
}

// A player hidden when its scene is built is made ready then, before its target exists; shown
// later, it still finds what the scene has by then.
TEST_F(PlayerTest, PlayerHiddenAtTheBuildPlaysOnWhatItFindsWhenShown) {
    SceneObject* panel = nullptr;
    Listener* heard = nullptr;
    e.buildScene("Late", [&](Engine& en) {
        panel = &en.createObject("Panel");
        panel->setActive(false);
        heard = &panel->addComponent<Listener>();
        panel->addComponent<AnimationPlayer>().clip = intro;
    });
    e.frame(kDt);
    // The object is named Cam because Intro's track looks for that name below the player's object,
    // here Panel.
    SceneObject& arrow = e.createObject("Cam", panel);
    panel->setActive(true);
    // 36/64 = 0.5625 s, which puts the position at 5.625 and the value at 0.5625. The events at 0,
    // 0.25 and 0.5 have been passed; had time run while hidden, the figures would be higher.
    e.runFrames(36, kDt);  // 0.5625 s in
    EXPECT_NEAR(arrow.localPosition().z, 5.625f, 0.01f);
    EXPECT_NEAR(heard->value, 0.5625f, 0.001f);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"begin", "hit 1", "hit 2"}));
}

TEST_F(PlayerTest, AnimatorParametersAndHeldPose) {
    auto& anim = obj->addComponent<Animator>();
    anim.addParameter("walk");
    // The binding ties the parameter to a clip by name, so setting walk to true makes the player
    // on the same object start Idle, without a frame in between.
    anim.bindings.push_back({"walk", "Idle", ""});
    {
        // The inner scope limits the capture to this one call. Setting an unknown parameter gives
        // one warning and does not create the parameter.
        log::Capture cap;
        anim.setBool("run", true);
        EXPECT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].level, log::Level::Warning);
    }
    EXPECT_FALSE(anim.hasParameter("run"));
    anim.setBool("walk", true);
    EXPECT_TRUE(anim.getBool("walk"));
    EXPECT_TRUE(player->isPlaying("Idle"));

    // A disabled animator holds the pose: the player does not advance.
    e.frame(kDt);
    const float t = player->state("Idle")->time;
    anim.setEnabled(false);
    e.runFor(0.5, kDt);
    EXPECT_EQ(player->state("Idle")->time, t);
}

}  // namespace
