/*
 * Drives NumberCounter, CountingScript, DragRotate and AutoTypeText inside scenes built in code,
 * then checks label text, rotation, logged errors and audio events after a known number of frames.
 * The fixtures for the last three keep raw pointers into the scene that their build() made most
 * recently, so build() has to come before the other helpers. Table tests rebuild the scene for
 * each row, and the audio log is cleared where sounds are counted as totals. Many expected values
 * lean on frames of 1/64 s, which binary floating point holds exactly.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "frontend/AutoTypeText.h"
#include "frontend/CountingScript.h"
#include "frontend/DragRotate.h"
#include "frontend/NumberCounter.h"
#include "frontend_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/ui/text_label.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fronttest {
namespace {

// Shares the audio query among the fixtures below. The log belongs to the engine's AudioSystem and
// keeps growing, so a test that counts sounds either clears it first or passes an origin.
class UiBehaviourTest : public FrontendTest {
  protected:
    // Times (from `origin`) of the one-shots of `clip`.
    std::vector<double> oneShots(const std::string& clip, double origin = 0) {
        // An event at exactly `origin` is kept, so a sound made at the moment a box is shown comes
        // out as 0. Times are relative, which lets a test compare them without knowing how long
        // the engine has already run.
        std::vector<double> out;
        for (const AudioEvent& ev : e.service<AudioSystem>().events())
            if (ev.kind == AudioEventKind::OneShot && ev.clip == clip && ev.time >= origin)
                out.push_back(ev.time - origin);
        return out;
    }
};

// --- NumberCounter ----------------------------------------------------------------------------

TEST_F(UiBehaviourTest, NumberCounterShowsZeroToOneHundredOnce) {
    NumberCounter* counter = nullptr;
    TextLabel *shown = nullptr, *editorLabel = nullptr;
    e.buildScene("Counter", [&](Engine& en) {
        shown = &make(en, "CountText").addComponent<TextLabel>();
        editorLabel = &make(en, "Other").addComponent<TextLabel>();
        editorLabel->text = "untouched";
        counter = &make(en, "Counter").addComponent<NumberCounter>();
        // The field refers to one label while another sits on the object called CountText. The
        // numbers must reach the second one, so the value set here does not decide where they go.
        counter->countText = editorLabel->ref<TextLabel>();
    });
    // 0.25 s frames: every 0.05 s call lands one frame later, so one value per frame.
    std::vector<std::string> seen;
    // At one value per frame, 0 to 100 needs about 101 frames. The spare ones would reveal a count
    // that ran on past 100.
    for (int i = 0; i < 110; ++i) {
        e.frame(0.25);
        // Repeats of the same text are dropped, so frames after the end add nothing. A skipped
        // number would shift the list and fail the comparison by index below.
        if (seen.empty() || seen.back() != shown->text) seen.push_back(shown->text);
    }
    ASSERT_EQ(seen.size(), 101u);
    for (int v = 0; v <= 100; ++v) ASSERT_EQ(seen[static_cast<size_t>(v)], std::to_string(v));
    // The field ends one past the last number shown: the label stops at 100 while currentCount has
    // moved on to 101.
    EXPECT_EQ(counter->currentCount, 101);
    EXPECT_FALSE(counter->isInvoking("CountUp"));
    EXPECT_EQ(editorLabel->text, "untouched");
}

TEST_F(UiBehaviourTest, NumberCounterWithoutItsLabelDoesNothing) {
    NumberCounter* counter = nullptr;
    e.buildScene("Counter", [&](Engine& en) {
        make(en, "CountText", nullptr, false).addComponent<TextLabel>();  // hidden: not found
        counter = &make(en, "Counter").addComponent<NumberCounter>();
    });
    // One second holds twenty periods of 0.05 s. Had the repeating call been scheduled in spite of
    // the failed lookup, it would show in currentCount or isInvoking().
    run(1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("'Counter'"));
    EXPECT_THAT(errors()[0], HasSubstr("CountText"));
    EXPECT_EQ(counter->currentCount, 0);
    EXPECT_FALSE(counter->isInvoking("CountUp"));
}

// --- CountingScript ---------------------------------------------------------------------------

class CountingTest : public UiBehaviourTest {
  protected:
    // Puts the label, the optional source and the counter on one object. The counter's own label
    // field is not assigned here, so it has to pick up the label beside it.
    void build(int target, float speed, bool withSource = true) {
        e.buildScene("Counting", [&](Engine& en) {
            SceneObject& o = make(en, "Coins");
            label = &o.addComponent<TextLabel>();
            // A text that is no number tells a label that was not written apart from one that was
            // written with 0; the row with target 0 depends on this.
            label->text = "scene";
            if (withSource) {
                auto& source = o.addComponent<AudioSource>();
                source.playOnStart = false;
                source.clip = AudioClip::named("coin", 0.3f);
            }
            counter = &o.addComponent<CountingScript>();
            counter->targetNumber = target;
            counter->countSpeed = speed;
        });
    }
    // Runs `frames` frames and returns the label after each.
    std::vector<std::string> texts(int frames, double dt) {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            e.frame(dt);
            out.push_back(label->text);
        }
        return out;
    }
    TextLabel* label = nullptr;
    CountingScript* counter = nullptr;
};

TEST_F(CountingTest, StepsTruncateAndTheCoinSoundFollowsTheStep) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        double dt;
        float speed;
        int target;
        int frames;
        V texts;
        size_t sounds;
    };
    // The step is speed times frame time, and the new value is cut to a whole number: 0 + 0.7 is 0
    // again, so the count stays put. The sounds fit a different rounding, the value less the step
    // taken to the nearest whole number and compared with the value. 0 - 0.4 gives 0 and is
    // silent, 0 - 0.7 gives -1 and sounds. With target 7 and a step of 10 the value goes straight
    // to 7 and sounds once.
    const Case cases[] = {
        {"step 0.4 stays and is silent", 1.0 / 60, 24, 100, 4, {"0", "0", "0", "0"}, 0},
        {"step 0.7 stays but sounds", 1.0 / 60, 42, 100, 4, {"0", "0", "0", "0"}, 4},
        {"step 10 counts and sounds each frame",
         1.0 / 60,
         600,
         30,
         5,
         {"10", "20", "30", "30", "30"},
         3},
        {"lands on the target when within a step", kDt, 640, 7, 3, {"7", "7", "7"}, 1},
        {"step just under 1 never advances", kDt, 63.9f, 5, 3, {"0", "0", "0"}, 3},
        {"target 0 never writes the label", kDt, 640, 0, 3, {"scene", "scene", "scene"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.target, c.speed);
        // Cleared after the build, because oneShots() is called without an origin below and would
        // also count the sounds of the previous row.
        e.service<AudioSystem>().clearEvents();
        EXPECT_EQ(texts(c.frames, c.dt), c.texts);
        EXPECT_EQ(oneShots("coin").size(), c.sounds);
    }
}

// A step of exactly 0.5: the value less the step is a half, rounded to the even neighbour,
// so the sound comes only while the value is odd.
TEST_F(CountingTest, HalfStepsSoundOnOddValuesOnly) {
    for (int start : {3, 4}) {
        SCOPED_TRACE(start);
        build(100, 32);  // 32 x 1/64 = 0.5
        // The first frame runs before the value is planted, so nothing the component does at its
        // start can overwrite it.
        frame();
        counter->currentNumber = start;
        e.service<AudioSystem>().clearEvents();
        EXPECT_EQ(texts(3, kDt), std::vector<std::string>(3, std::to_string(start)));
        // For 3, the sum 3.5 is cut back to 3, and 3 - 0.5 = 2.5 rounds to 2, which differs from
        // 3, so each of the three frames sounds. For 4, 3.5 rounds to 4 and nothing is heard.
        EXPECT_EQ(oneShots("coin").size(), start % 2 ? 3u : 0u);
    }
}

TEST_F(CountingTest, MissingSourceSkipsTheSoundMissingLabelIsAnError) {
    // A step of 640/64 = 10 reaches 20 in two frames, well within the quarter second.
    build(20, 640, false);
    run(0.25);
    EXPECT_EQ(label->text, "20");
    EXPECT_TRUE(errors().empty());

    e.buildScene("Counting", [&](Engine& en) {
        make(en, "Bare").addComponent<CountingScript>().targetNumber = 5;
    });
    frame();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("'Bare'"));
    EXPECT_THAT(errors()[0], HasSubstr("field 'countingText' is not set"));
}

// --- DragRotate -------------------------------------------------------------------------------

class DragTest : public UiBehaviourTest {
  protected:
    void build(Vec3 euler = Vec3(0)) {
        e.buildScene("Showroom", [&](Engine& en) {
            turntable = &make(en, "Turntable");
            turntable->setEulerAngles(euler);
            drag = &turntable->addComponent<DragRotate>();
        });
        // A frame runs before `start` is read, so a rotation applied while the component starts up
        // would not be counted as a turn.
        frame();
        start = turntable->rotation();
    }
    Input& input() { return e.service<Input>(); }
    // The turn since build(), in degrees about the object's own downward axis.
    float turned() const {
        // Multiplying by the inverse on the left expresses the turn in the object's own axes, so
        // the tilt given to build() drops out of the result.
        const Quat delta = glm::inverse(start) * turntable->rotation();
        // atan2 on the half angle stays accurate for small turns, where acos of a w close to 1
        // would lose digits. A 5 degree turn has a vector length of sin 2.5 = 0.0436 and w =
        // 0.999, which gives 5 back.
        const float deg = glm::degrees(
            2.f * std::atan2(glm::length(glm::vec3(delta.x, delta.y, delta.z)), delta.w));
        // The angle so far has no sign. It counts as positive when the vector part points along
        // (0, -1, 0), and a turn of zero also takes this branch.
        return glm::dot(glm::vec3(delta.x, delta.y, delta.z), glm::vec3(0, -1, 0)) >= 0 ? deg
                                                                                        : -deg;
    }
    SceneObject* turntable = nullptr;
    DragRotate* drag = nullptr;
    Quat start;
};

TEST_F(DragTest, TurnIsTheSumOfTheMovesTimesFrameTimeTimesFive) {
    struct Case {
        const char* name;
        Vec2 from, to;
        Vec3 tilt;
        float degrees;
    };
    // Sideways and upward movement are added before scaling: 64 px x 1/64 s x 5 = 5 degrees, 32 px
    // to the left gives -2.5, and the diagonal gives -64 + 64 = 0.
    const Case cases[] = {
        {"right 64 px", {100, 100}, {164, 100}, Vec3(0), 5},
        {"up 64 px", {100, 100}, {100, 164}, Vec3(0), 5},
        {"left 32 px", {100, 100}, {68, 100}, Vec3(0), -2.5f},
        {"lower right to upper left", {200, 100}, {136, 164}, Vec3(0), 0},
        {"tilted object turns about its own axis", {100, 100}, {164, 100}, Vec3(30, 0, 20), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.tilt);
        input().pointerDown(c.from);
        frame();
        EXPECT_TRUE(drag->isDragging);
        input().pointerMove(c.to);
        frame();
        input().pointerUp();
        frame();
        EXPECT_FALSE(drag->isDragging);
        EXPECT_NEAR(turned(), c.degrees, 1e-3f);
        input().pointerMove(c.from);  // moves after the release turn nothing
        frame();
        EXPECT_NEAR(turned(), c.degrees, 1e-3f);
    }
}

// The same pointer speed (640 px/s) for one second turns twice as far at twice the frame time.
TEST_F(DragTest, TurnPerSecondGrowsWithTheFrameTime) {
    auto drive = [&](double dt) {
        build();
        Vec2 p{0, 0};
        input().pointerDown(p);
        e.frame(dt);
        // Both frame times are powers of two, so 1 / dt is exactly 64 or 32 and the cast loses no
        // frame. The moves are 10 px or 20 px long: 64 x 10 x 1/64 x 5 = 50 degrees against 32 x
        // 20 x 1/32 x 5 = 100.
        for (int i = 0; i < static_cast<int>(1 / dt); ++i) {
            p.x += static_cast<float>(640 * dt);
            input().pointerMove(p);
            e.frame(dt);
        }
        input().pointerUp();
        e.frame(dt);
        return turned();
    };
    EXPECT_NEAR(drive(1.0 / 64), 50.f, 1e-2f);
    EXPECT_NEAR(drive(1.0 / 32), 100.f, 1e-2f);
}

// --- AutoTypeText -----------------------------------------------------------------------------

class TypingTest : public UiBehaviourTest {
  protected:
    // The box is built hidden, so typing waits until a test activates it. The label already holds
    // the full words, and that is the text the typer later spells out.
    void build(const std::string& words, bool withSource = true) {
        e.buildScene("Dialog", [&](Engine& en) {
            box = &make(en, "Box", nullptr, false);
            label = &box->addComponent<TextLabel>();
            label->text = words;
            if (withSource) box->addComponent<AudioSource>().playOnStart = false;
            typer = &box->addComponent<AutoTypeText>();
            typer->sound = AudioClip::named("key", 0.05f);
        });
        frame();
        e.service<AudioSystem>().clearEvents();
    }
    // Shows the box and records each change of the label for `seconds`.
    Timeline typeFor(double seconds) {
        const double t0 = now();
        box->setActive(true);
        // Read straight after setActive(), with no frame in between, so the first letter has to
        // appear during the activation itself.
        Timeline out{{0, label->text}};
        // The clock is checked before each frame, so a run can overshoot by part of a frame: 0.1 s
        // takes 7 frames, or 0.109375 s.
        while (now() - t0 < seconds) {
            frame();
            if (out.back().what != label->text) out.push_back({now() - t0, label->text});
        }
        return out;
    }
    SceneObject* box = nullptr;
    TextLabel* label = nullptr;
    AutoTypeText* typer = nullptr;
};

// Default pause 0.2 s: with 1/64 s frames a wait of 0.2 ends at the 13th frame (0.203125 s).
TEST_F(TypingTest, TypesLetterByLetterWithASoundEach) {
    struct Case {
        const char* text;
        Timeline expected;
    };
    // Times are compared exactly, which works because frames of 1/64 s add up without rounding:
    // 13/64 = 0.203125. The second text has three bytes but two letters, so typing by bytes would
    // produce an extra entry.
    const Case cases[] = {
        {"Hi", {{0, "H"}, {0.203125, "Hi"}}},
        {"\xC3\xA9!", {{0, "\xC3\xA9"}, {0.203125, "\xC3\xA9!"}}},  // a two-byte letter types whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        build(c.text);
        const double t0 = now();
        EXPECT_EQ(typeFor(1), c.expected);
        EXPECT_EQ(oneShots("key", t0), (std::vector<double>{0, 0.203125}));
        EXPECT_TRUE(typer->music);
    }
}

TEST_F(TypingTest, HidingShowsTheWholeTextAndStopsTyping) {
    build("Hello");
    typeFor(0.1);
    EXPECT_EQ(label->text, "H");
    box->setActive(false);
    // No frame runs between hiding and this check, so the full text must be back by the time
    // setActive(false) returns.
    EXPECT_EQ(label->text, "Hello");
    // Two seconds would be enough for the four remaining letters at 0.2 s apart, so a sound count
    // of one shows that typing did not go on while hidden.
    run(2);
    EXPECT_EQ(oneShots("key").size(), 1u);
    // Shown again: starts over from an empty label.
    typer->letterPause = 0.25f;
    const double t0 = now();
    // A pause of 0.25 s is 16 whole frames, so letters land on exact quarters. The half second
    // left after the last one would catch an extra change.
    EXPECT_EQ(typeFor(1.5),
              (Timeline{{0, "H"}, {0.25, "He"}, {0.5, "Hel"}, {0.75, "Hell"}, {1, "Hello"}}));
    EXPECT_EQ(oneShots("key", t0).size(), 5u);
}

TEST_F(TypingTest, ASoundWithoutASourceIsAnError) {
    build("Hi", false);
    box->setActive(true);
    run(1);
    ASSERT_FALSE(errors().empty());
    EXPECT_THAT(errors()[0], HasSubstr("'Box'"));
    EXPECT_THAT(errors()[0], HasSubstr("AudioSource"));
    box->setActive(false);
    EXPECT_EQ(label->text, "Hi");
}

}  // namespace
}  // namespace fronttest
