// The arcade scenes' dressing: skipping the intro, real-time interface animation, the music
// object that outlives loads, the saved sound toggle, focus on show and shared one-shots.
#include "arcade/LaneAnimateUI.h"
#include "arcade/LaneGlobalMusic.h"
#include "arcade/LanePlaySound.h"
#include "arcade/LaneSelectButton.h"
#include "arcade/LaneSkipIntro.h"
#include "arcade/LaneToggleSound.h"
#include "arcade_fixture.h"
#include "platform/anim/curve.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"

namespace arcade_test {
namespace {

// A clip that moves its object's local x from 0 to `to` over `length` seconds.
AnimationClipPtr slide(const std::string& name, float length, float to) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    // The track is a straight line, so the pose at time t is to * t / length. Tests can work out
    // the position from the number of frames.
    clip->addTrack("", "position.x", Curve::linear(0, 0, length, to));
    return clip;
}

// Sets the clip as the player's default and also registers it under its name. The autoplay flag
// decides whether it starts by itself with the scene.
AnimationPlayer& playerWith(SceneObject& o, AnimationClipPtr clip, bool autoplay) {
    auto& p = o.addComponent<AnimationPlayer>();
    p.clip = clip;
    p.addClip(clip);
    p.playAutomatically = autoplay;
    return p;
}

// Two animated objects and a skipper that refers to both players. The intro runs 4 s to x = 10 and
// the menu 2 s to x = 5, so the end poses tell which animation was brought to its end.
class IntroTest : public ArcadeTest {
  protected:
    // Only the intro's automatic start varies; the menu animation starts by itself in both cases.
    void build(bool introPlays) {
        e.buildScene("CS_StartMenu", [&](Engine& en) {
            intro = &en.createObject("Intro");
            menu = &en.createObject("Menu");
            auto& ip = playerWith(*intro, slide("IntroClip", 4, 10), introPlays);
            auto& mp = playerWith(*menu, slide("MenuIn", 2, 5), true);
            auto& skip = en.createObject("Skipper").addComponent<LaneSkipIntro>();
            skip.introAnimation = ip.ref<AnimationPlayer>();
            skip.menuAnimation = mp.ref<AnimationPlayer>();
        });
    }
    SceneObject* intro = nullptr;
    SceneObject* menu = nullptr;
};

TEST_F(IntroTest, HoldingSkipForOneFrameEndsIntroAndMenuAnimationTogether) {
    build(true);
    e.runFrames(8, kDt);
    // The complete list of ad operations is compared, so the banner is requested once over these
    // frames and nothing else is.
    EXPECT_EQ(AdService::operations(), std::vector<std::string>{"ShowBannerBottom"});
    // After 8/64 s the intro is at 10 * 0.125 / 4, about 0.31, far from its end.
    EXPECT_LT(intro->localPosition().x, 1.f);
    // Pressed before the frame and released after it, so the key is down for exactly one frame.
    // That one frame has to finish both animations: without the skip the menu would be at about
    // 0.35, not 5.
    input().press(Key::LeftCtrl);
    e.frame(kDt);
    input().release(Key::LeftCtrl);
    EXPECT_FLOAT_EQ(intro->localPosition().x, 10);
    EXPECT_FLOAT_EQ(menu->localPosition().x, 5);
    EXPECT_FALSE(intro->getComponent<AnimationPlayer>()->isPlaying());
}

TEST_F(IntroTest, AnIntroThatIsNotPlayingIsSkippedAtOnce) {
    // No key is pressed in this test. An intro that is not playing is treated like a skipped one,
    // and the menu reaches its end pose in the first frame.
    build(false);
    e.frame(kDt);
    EXPECT_FLOAT_EQ(menu->localPosition().x, 5);
    e.runFrames(4, kDt);
    EXPECT_FLOAT_EQ(menu->localPosition().x, 5) << "held at its end every frame";
}

TEST_F(ArcadeTest, PanelAnimatesInRealTimeWhileTheGameIsFrozenAndReplaysWhenShownAgain) {
    SceneObject* panel = nullptr;
    LaneAnimateUI* ui = nullptr;
    e.buildScene("Road1", [&](Engine& en) {
        panel = &en.createObject("PausePanel");
        // The panel is hidden from the start, so its animation begins when it is shown and not
        // when the scene is.
        panel->setActive(false);
        auto clip = slide("PanelIn", 0.5f, 100);
        playerWith(*panel, clip, false);
        ui = &panel->addComponent<LaneAnimateUI>();
        ui->introAnimation = clip;
    });
    e.frame(kDt);
    // With the scale at 0 an animation driven by game time would stay at its first pose, so the
    // progress below can only come from real time.
    e.setTimeScale(0);
    e.frame(kDt);
    panel->setActive(true);
    e.frame(kDt);
    EXPECT_EQ(panel->localPosition().x, 0) << "the first step shows the pose at 0";
    // The clip lasts 0.5 s, or 32 frames. Thirty frames after the pose at 0 the panel stands at
    // 93.75.
    e.runFrames(30, kDt);
    EXPECT_FLOAT_EQ(panel->localPosition().x, 100.f * 30 / 32);
    EXPECT_TRUE(ui->isAnimating);
    // Counting the frame that showed 0, this is the 32nd, and 32/64 s is the clip's full length.
    // The panel therefore goes from 30/32 straight to its end pose and stops animating, without
    // showing 31/32.
    e.frame(kDt);
    EXPECT_FLOAT_EQ(panel->localPosition().x, 100);
    EXPECT_FALSE(ui->isAnimating);
    e.runFrames(4, kDt);
    EXPECT_FLOAT_EQ(panel->localPosition().x, 100) << "stays on its last pose";

    // Hidden and shown again within one frame, with no step between. That is enough to start over
    // from 0.
    panel->setActive(false);
    panel->setActive(true);
    e.frame(kDt);
    EXPECT_EQ(panel->localPosition().x, 0);
    EXPECT_TRUE(ui->isAnimating);
}

// A looping music object as the arcade scenes hold one.
void musicObject(Engine& en, const char* name) {
    // Both music objects carry the same tag and clip, so the tests can tell them apart by object
    // name alone.
    SceneObject& m = en.createObject(name);
    m.setTag("Music");
    auto& src = m.addComponent<AudioSource>();
    src.clip = AudioClip::named("theme", 60);
    src.loop = true;
    m.addComponent<LaneGlobalMusic>();
}

TEST_F(ArcadeTest, TheFirstMusicObjectSurvivesLoadsAndLaterOnesRemoveThemselves) {
    // Makes a scene builder for the given object name. The inner lambda copies the pointer, which
    // stays valid because the names passed in are string literals.
    auto scene = [](const char* objectName) {
        return [objectName](Engine& en, std::string&) {
            musicObject(en, objectName);
            return true;
        };
    };
    e.setBuildList({{"CS_StartMenu", scene("MusicA")}, {"Road1", scene("MusicB")}});
    ASSERT_TRUE(e.loadSceneNow("CS_StartMenu"));
    e.runFrames(4, kDt);
    SceneObject* first = e.find("MusicA");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->getComponent<AudioSource>()->isPlaying());
    // Remembered so that the time after the second load can show whether the music went on or
    // began again.
    const float playedFor = first->getComponent<AudioSource>()->time();

    // The load is requested here and takes effect in the frames that follow, unlike loadSceneNow
    // above.
    e.loadScene("Road1");
    e.runFrames(4, kDt);
    // The same address as before, so this is the original object carried over, not a new one of
    // the same name.
    EXPECT_EQ(e.find("MusicA"), first);
    EXPECT_EQ(e.find("MusicB"), nullptr);
    EXPECT_GT(first->getComponent<AudioSource>()->time(), playedFor) << "not restarted";
    // A restart would add a second Play event for MusicA, even if the playing time alone did not
    // give it away.
    int firstPlays = 0;
    for (const AudioEvent& ev : e.service<AudioSystem>().events())
        firstPlays += ev.kind == AudioEventKind::Play && ev.objectPath == "MusicA";
    EXPECT_EQ(firstPlays, 1);
}

// Neither object comes from an earlier load here. If each one simply removed itself on seeing
// another with the tag, both would go and the scene would be silent, so the order has to decide.
TEST_F(ArcadeTest, OfTwoMusicObjectsInAFirstLoadTheFirstPlaysOn) {
    e.buildScene("CS_StartMenu", [](Engine& en) {
        musicObject(en, "MusicA");
        musicObject(en, "MusicB");
    });
    e.runFrames(4, kDt);
    SceneObject* first = e.find("MusicA");
    ASSERT_NE(first, nullptr) << "the scene keeps its music";
    EXPECT_TRUE(first->getComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(e.find("MusicB"), nullptr);
}

// Builds the toggle button with or without a tagged sound source. The tests read the state right
// after building, without running a frame, so the toggle has to set itself up as the scene is
// built.
class SoundToggleTest : public ArcadeTest {
  protected:
    // No value means that no object with the Sound tag is created, and source stays null.
    LaneToggleSound& build(std::optional<float> sourceVolume) {
        e.buildScene("CS_StartMenu", [&](Engine& en) {
            if (sourceVolume) {
                SceneObject& snd = en.createObject("SoundSource");
                snd.setTag("Sound");
                source = &snd.addComponent<AudioSource>();
                source->playOnStart = false;
                source->clip = AudioClip::named("menu", 10);
                source->setVolume(*sourceVolume);
            }
            button = &en.createObject("SoundButton");
            image = &button->addComponent<Image>();
            image->material = std::make_shared<Material>();
            // The alpha of 0.1 is neither of the values the toggle sets, 0.5 and 1, so its write
            // is visible. Red and blue are checked later on the image's own colour and must come
            // from here.
            image->material->color = Color(0.2f, 0.4f, 0.6f, 0.1f);
            toggle = &button->addComponent<LaneToggleSound>();
        });
        return *toggle;
    }
    // (stored, volume, image alpha) after each step.
    std::tuple<float, float, float> now() const {
        // -1 stands for nothing stored or no source, as it lies outside the volumes used in these
        // tests.
        return {PrefsStore::GetFloat("SoundVolume", -1), source ? source->volume() : -1,
                image->color.a};
    }
    AudioSource* source = nullptr;
    SceneObject* button = nullptr;
    Image* image = nullptr;
    LaneToggleSound* toggle = nullptr;
};

TEST_F(SoundToggleTest, WithNothingStoredTheSourceVolumeIsTheStartingState) {
    LaneToggleSound& t = build(0.3f);
    EXPECT_EQ(now(), std::make_tuple(0.3f, 0.3f, 0.5f));
    EXPECT_EQ(image->color.r, 0.2f);
    EXPECT_EQ(image->color.b, 0.6f);
    // Toggling takes 1 minus the volume, so 0.3 becomes 0.7. The image is fully opaque only at a
    // volume of exactly 1, which a start at 0.3 never reaches by toggling.
    t.ToggleSound();
    EXPECT_EQ(now(), std::make_tuple(0.7f, 0.7f, 0.5f)) << "0.7 is not exactly 1";
}

TEST_F(SoundToggleTest, ToggleTwiceComesBackAndEveryToggleIsStored) {
    // The stored value has to win over the source's own 0.3.
    PrefsStore::SetFloat("SoundVolume", 1);
    LaneToggleSound& t = build(0.3f);
    EXPECT_EQ(now(), std::make_tuple(1.f, 1.f, 1.f));
    e.call(t, "ToggleSound");
    EXPECT_EQ(now(), std::make_tuple(0.f, 0.f, 0.5f));
    e.call(t, "ToggleSound");
    EXPECT_EQ(now(), std::make_tuple(1.f, 1.f, 1.f));
    // The source does not play on start, so it is this call that sets it going.
    e.call(t, "StartSound");
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(SoundToggleTest, WithoutASoundObjectTheConfiguredStateIsUsed) {
    build(std::nullopt);
    // The state still starts at 1, is stored and shown on the button; the -1 only says that there
    // is no source to read.
    EXPECT_EQ(now(), std::make_tuple(1.f, -1.f, 1.f));
}

TEST_F(ArcadeTest, SelectButtonFocusesItsElementEachTimeItsPanelIsShown) {
    SceneObject* panel = nullptr;
    SceneObject* play = nullptr;
    EventSystem& events = e.service<EventSystem>();
    e.buildScene("CS_StartMenu", [&](Engine& en) {
        panel = &en.createObject("Panel");
        play = &en.createObject("Play", panel);
        panel->addComponent<LaneSelectButton>().selectedButton = play->ref();
    });
    // Checked without running a frame, so the focus is set as the panel becomes active.
    EXPECT_EQ(events.selected(), play);
    // Cleared first, otherwise the old selection would hide a missing focus on the second showing.
    events.setSelected(nullptr);
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_EQ(events.selected(), play);
}

TEST_F(ArcadeTest, PlaySoundPicksAtRandomByIndexOrByClip) {
    LanePlaySound* ps = nullptr;
    e.buildScene("Road1", [&](Engine& en) {
        SceneObject& snd = en.createObject("SoundSource");
        snd.setTag("Sound");
        snd.addComponent<AudioSource>().playOnStart = false;
        ps = &en.createObject("Jingle").addComponent<LanePlaySound>();
        ps->audioList = {AudioClip::named("a", 1), AudioClip::named("b", 1)};
        // Known by name but not in audioList, so a random pick or an index cannot reach it.
        AudioClip::named("c", 1);
    });
    // Index 1 for the random pick at start, which makes it "b".
    rnd->pushInt(1);
    e.frame(kDt);
    EXPECT_EQ(played("b"), 1) << "one random clip at start";
    ps->PlaySound(0);
    // The same message name takes a number as an index into the list and a text as a clip name.
    // With the pick at start, "b" now counts two plays.
    e.sendMessage(ps->object(), "PlaySound", Arg(1));
    e.sendMessage(ps->object(), "PlaySound", Arg("c"));
    EXPECT_EQ(played("a"), 1);
    EXPECT_EQ(played("b"), 2);
    EXPECT_EQ(played("c"), 1);
    // Without a tag there is no source to look for, so neither the random form nor the one that
    // takes a clip may add a sound.
    ps->audioSourceTag.clear();
    ps->PlaySound();
    ps->PlaySound(AudioClip::find("c"));
    EXPECT_EQ(played("c"), 1) << "no tag, no sound";
}

}  // namespace
}  // namespace arcade_test
