// Audio sources: main clip versus one-shots, silent sources, real-time playback, play at a point.
#include <gtest/gtest.h>

#include "platform/audio/audio_codecs.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types.h"
#include "platform/core/engine.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// Plays a one-second clip and a quarter-second click on the object "Car", moves the engine on by
// fixed frames, and compares the results with expected values. Sounds are started through the
// source, while checks also read the audio system, whose voices are what sounds now and whose
// events are the record of what happened. SetUp has to run first, because it fills the pointers
// that the tests use.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip = AudioClip::named("test_horn", 1.0f);
        click = AudioClip::named("test_click", 0.25f);
        e.buildScene("S", [&](Engine& en) {
            obj = &en.createObject("Car");
            src = &obj->addComponent<AudioSource>();
            src->clip = clip;
            // The clip must not start by itself: the tests index the event record from 0 and
            // expect it to be empty here.
            src->playOnStart = false;
        });
        e.frame(kDt);
    }
    AudioSystem& sys() { return e.service<AudioSystem>(); }
    // Keeps only kind and clip name, so that a whole sequence compares in one check; volume and
    // path are checked separately.
    std::vector<std::pair<AudioEventKind, std::string>> log() {
        std::vector<std::pair<AudioEventKind, std::string>> out;
        for (const AudioEvent& ev : sys().events()) out.emplace_back(ev.kind, ev.clip);
        return out;
    }

    // A power of two is exact in binary, so 32 frames add up to exactly 0.5 s with no drift.
    static constexpr double kDt = 1.0 / 64;
    Engine e;
    AudioClipPtr clip, click;
    // The engine owns both objects; these pointers go stale once "Car" is removed.
    SceneObject* obj = nullptr;
    AudioSource* src = nullptr;
};

TEST_F(AudioTest, OneShotsAreIndependentVoicesOutsideIsPlaying) {
    src->setVolume(0.8f);
    // Played before the main clip, so the next check shows that a one-shot alone does not count as
    // playing.
    src->playOneShot(click, 0.5f);
    EXPECT_FALSE(src->isPlaying());
    src->play();
    src->playOneShot(click, 1.f);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(sys().voices().size(), 3u);  // the main clip and two overlapping one-shots

    using K = AudioEventKind;
    EXPECT_EQ(log(),
              (std::vector<std::pair<K, std::string>>{
                  {K::OneShot, "test_click"}, {K::Play, "test_horn"}, {K::OneShot, "test_click"}}));
    EXPECT_FLOAT_EQ(sys().events()[0].volume, 0.4f);  // source volume x scale
    EXPECT_EQ(sys().events()[0].objectPath, "Car");

    // The one-shots end after their own length; the main clip plays on.
    e.runFor(0.5, kDt);
    // After 0.5 s both 0.25 s clicks are over, and the 1 s horn is half way through.
    EXPECT_EQ(sys().voices().size(), 1u);
    EXPECT_TRUE(src->isPlaying());
    src->stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(sys().events().back().kind, K::Stop);
}

TEST_F(AudioTest, PlayRestartsFromZeroAndPlaybackIgnoresTimeScale) {
    e.setTimeScale(0);
    src->play();
    e.runFor(0.5, kDt);
    // 32 frames of 1/64 s. A clock that followed the time scale would still read 0.
    EXPECT_NEAR(src->time(), 0.5f, 1e-4f);  // real time, even at time scale 0
    src->play();
    EXPECT_EQ(src->time(), 0.f);
    // One frame more than the clip's 1 s, so the end has surely been passed when it is checked.
    e.runFor(1.0 + kDt, kDt);
    EXPECT_FALSE(src->isPlaying());  // a non-looping clip stops at its end
    EXPECT_EQ(sys().events().back().kind, AudioEventKind::End);

    src->loop = true;
    src->play();
    e.runFor(2.5, kDt);
    EXPECT_TRUE(src->isPlaying());
    // 2.5 s over a 1 s clip wraps twice and leaves 0.5 s.
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f);

    src->pitch = 2;  // double speed
    src->play();
    e.runFor(0.25, kDt);
    // 0.25 s of real time at pitch 2 moves 0.5 s through the clip.
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
}

TEST_F(AudioTest, SilentSourcesIgnorePlayAndHidingStopsEverything) {
    struct Case {
        const char* what;
        bool disableComponent;
    };
    for (const Case c : {Case{"disabled source", true}, Case{"hidden object", false}}) {
        // The first round leaves its events behind, and the second round's check for an empty
        // record would see them.
        sys().clearEvents();
        if (c.disableComponent)
            src->setEnabled(false);
        else
            obj->setActive(false);
        src->play();
        src->playOneShot(click);
        EXPECT_FALSE(src->isPlaying()) << c.what;
        EXPECT_TRUE(sys().voices().empty()) << c.what;
        EXPECT_TRUE(sys().events().empty()) << c.what;
        // Both switches are set back whichever one the case used, so the rest of the round starts
        // from an audible source.
        src->setEnabled(true);
        obj->setActive(true);

        src->play();
        src->playOneShot(click);
        if (c.disableComponent)
            src->setEnabled(false);
        else
            obj->setActive(false);
        EXPECT_FALSE(src->isPlaying()) << c.what;
        EXPECT_TRUE(sys().voices().empty()) << c.what;
        // Only the last event is checked, so the test does not fix how many stops are recorded for
        // the two voices.
        EXPECT_EQ(sys().events().back().kind, AudioEventKind::Stop) << c.what;
        src->setEnabled(true);
        obj->setActive(true);
    }
}

TEST_F(AudioTest, PlayOnStartPlaysWhenShown) {
    SceneObject& music = e.createObject("Music");
    // Hidden before the source is added, so clip and loop are in place when it is first shown.
    // playOnStart is left at its default, which must be on for this test.
    music.setActive(false);
    auto& s = music.addComponent<AudioSource>();
    s.clip = clip;
    s.loop = true;
    EXPECT_FALSE(s.isPlaying());
    music.setActive(true);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, VolumeIsClampedFromCodeAndFromScenes) {
    src->setVolume(2);
    EXPECT_EQ(src->volume(), 1.f);
    src->setVolume(-1);
    EXPECT_EQ(src->volume(), 0.f);

    registerAudioTypes(testsupport::session().types());
    const TypeInfo* t = testsupport::session().types().find("AudioSource");
    ASSERT_NE(t, nullptr);
    LoadContext ctx;
    // Scene data goes through the field's reader instead of a direct setVolume call, and must meet
    // the same limit: 3.5 becomes 1, and the load reports no error for it.
    t->field("volume")->read(*src, json(3.5), ctx);
    EXPECT_EQ(src->volume(), 1.f);
    t->field("clip")->read(*src, json::parse(R"({"name": "test_engine", "length": 2.5})"), ctx);
    ASSERT_TRUE(ctx.ok());
    EXPECT_EQ(src->clip, AudioClip::find("test_engine"));
    EXPECT_FLOAT_EQ(src->clip->length, 2.5f);
    // A bare number does not describe a clip. The failure is reported in the context, not thrown.
    t->field("clip")->read(*src, json(42), ctx);
    EXPECT_FALSE(ctx.ok());
}

// The record keeps each event's object path and clip name as they were when it played,
// whatever happens to the object later, and stays readable after the engine is gone.
TEST_F(AudioTest, TheRecordKeepsThePathAsItWasWhenTheSoundPlayed) {
    SceneObject& rig = e.createObject("Rig");
    obj->setParent(&rig);
    src->play();
    obj->setName("Renamed");
    src->playOneShot(click, 1);
    // The child goes with its parent in the next frame, which is what records the stop. After that
    // frame obj and src must not be used.
    e.destroy(rig);
    e.frame(kDt);
    std::vector<AudioEvent> copied = sys().events();
    ASSERT_EQ(copied.size(), 3u);  // play, one-shot, and the stop as the object went
    EXPECT_EQ(copied[2].kind, AudioEventKind::Stop);
    EXPECT_EQ(copied[2].objectPath, "Rig/Renamed");
    EXPECT_EQ(copied[0].objectPath, "Rig/Car");
    EXPECT_EQ(copied[0].clip, "test_horn");
    EXPECT_EQ(copied[1].objectPath, "Rig/Renamed");
    EXPECT_EQ(copied[1].clip, "test_click");
    {
        // This engine lives only to the closing brace, so the event copied from it has to hold its
        // own text.
        Engine other;
        other.buildScene("T", [&](Engine& en) {
            auto& s = en.createObject("Horn").addComponent<AudioSource>();
            s.clip = clip;
            s.playOnStart = false;
        });
        other.findPath("Horn")->getComponent<AudioSource>()->play();
        const std::vector<AudioEvent>& kept = other.service<AudioSystem>().events();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].objectPath, "Horn");
        copied.push_back(kept[0]);
    }
    EXPECT_EQ(copied.back().objectPath, "Horn");  // its engine is gone
    EXPECT_EQ(copied.back().clip, "test_horn");
}

TEST_F(AudioTest, PlayAtPointIsRemovedAfterTheClipsRealLength) {
    e.setTimeScale(0.5f);  // removal follows real time, not game time
    SceneObject* temp = AudioSource::playAtPoint(e, clip, {1, 2, 3}, 0.7f);
    ASSERT_NE(temp, nullptr);
    // The plain pointer would dangle after removal; the reference turns empty and can still be
    // tested.
    Ref<SceneObject> ref = temp->ref();
    EXPECT_EQ(temp->position(), Vec3(1, 2, 3));
    EXPECT_TRUE(temp->getComponent<AudioSource>()->isPlaying());
    EXPECT_FLOAT_EQ(sys().events().back().volume, 0.7f);
    e.runFor(0.75, kDt);
    EXPECT_TRUE(ref);
    // In total about 1.03 s of real time but only 0.52 s of game time, so removal by the game
    // clock would leave the object here.
    e.runFor(0.25 + 2 * kDt, kDt);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(sys().voices().empty());
    // Without a clip no object is made, and the caller gets null.
    EXPECT_EQ(AudioSource::playAtPoint(e, nullptr, {}, 1), nullptr);
}

}  // namespace
