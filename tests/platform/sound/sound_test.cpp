// Procedural clips and the OpenAL output, mixed through a loopback device (no sound card).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/sound/procedural_sounds.h"
#include "platform/sound/sound_output.h"

using namespace engine;

namespace {

TEST(ProceduralSounds, ClipNamesPickTheirRecipes) {
    struct Case {
        const char* name;
        SoundRecipe recipe;
    };
    const Case cases[] = {
        {"engine_idle", SoundRecipe::EngineIdle},
        {"EngineRunning", SoundRecipe::EngineRun},
        {"engine_reverse", SoundRecipe::EngineReverse},
        {"engine_start", SoundRecipe::EngineStart},
        {"click", SoundRecipe::Click},
        {"ButtonTap", SoundRecipe::Click},
        {"coin_pickup", SoundRecipe::Coin},
        {"checkpoint", SoundRecipe::Checkpoint},
        {"crash", SoundRecipe::Crash},
        {"car_hit", SoundRecipe::Crash},
        {"turn", SoundRecipe::Turn},
        {"level_up", SoundRecipe::LevelUp},
        {"LevelUp", SoundRecipe::LevelUp},
        {"game_over", SoundRecipe::GameOver},
        {"victory", SoundRecipe::Victory},
        {"menu_music", SoundRecipe::Music},
        {"arcade theme", SoundRecipe::Music},
        {"mystery", SoundRecipe::Blip},
        {"engine_high_revs", SoundRecipe::EngineHigh},
        {"tyre_squeal", SoundRecipe::TyreSqueal},
        {"impact_thud", SoundRecipe::Thud},
        {"reward_chime", SoundRecipe::Reward},
    };
    for (const Case& c : cases) EXPECT_EQ(recipeFor(c.name), c.recipe) << c.name;
}

TEST(ProceduralSounds, EveryRecipeFillsTheClipLengthAudiblyAndRepeatably) {
    const int rate = 22050;
    for (int r = 0; r <= static_cast<int>(SoundRecipe::Blip); ++r) {
        const auto recipe = static_cast<SoundRecipe>(r);
        const float len = recipe == SoundRecipe::Music ? 4.f : 1.25f;
        const std::vector<float> s = synthesize(recipe, len, rate, 7);
        ASSERT_EQ(s.size(), size_t(std::lround(len * rate))) << recipeName(recipe);
        double energy = 0, peak = 0;
        for (float v : s) {
            energy += v * v;
            peak = std::max(peak, double(std::fabs(v)));
        }
        EXPECT_GT(std::sqrt(energy / s.size()), 0.01) << recipeName(recipe);
        EXPECT_LE(peak, 1.0) << recipeName(recipe);
        EXPECT_EQ(s, synthesize(recipe, len, rate, 7)) << recipeName(recipe);
        if (isLoopRecipe(recipe)) {
            // The wrap from the last sample to the first is no bigger than a step inside.
            float biggest = 0;
            for (size_t i = 1; i < s.size(); ++i)
                biggest = std::max(biggest, std::fabs(s[i] - s[i - 1]));
            EXPECT_LE(std::fabs(s.front() - s.back()), biggest * 1.5f) << recipeName(recipe);
        }
    }
    EXPECT_EQ(synthesize(SoundRecipe::Click, 0, rate).size(),
              size_t(std::lround(rate * 0.01)));  // at least 10 ms
}

// What the output device is given is made in place of the float samples: sample for sample
// what converting them gives, for lengths off and on the conversion's block size.
TEST(ProceduralSounds, InPlacePcmMatchesTheConvertedSamples) {
    struct Case {
        const char* clip;
        float seconds;
        int rate;
    };
    const Case cases[] = {{"menu_music", 3.f, 44100},
                          {"coin", 0.2f, 22050},
                          {"click", 0, 44100},
                          {"engine_idle", 1024.f / 8000, 8000}};
    for (const Case& c : cases) {
        const std::vector<int16_t> want = toPcm16(synthesizeClip(c.clip, c.seconds, c.rate));
        const Pcm16 got = synthesizeClipPcm16(c.clip, c.seconds, c.rate);
        ASSERT_EQ(got.size(), want.size()) << c.clip;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.data())) << c.clip;
    }
}

// The music streams in pieces: pieces of any size, joined in order, are the whole loop's
// samples, across the loop's end as well (two loops); a clip that does not loop stops at its end.
TEST(ProceduralSounds, StreamedPiecesJoinIntoTheWholeLoop) {
    struct Case {
        const char* clip;
        float seconds;
        int rate;
        size_t piece;
    };
    // Beats of a whole number of samples and not; pieces that divide the loop, that do not,
    // and one longer than the loop.
    const Case cases[] = {{"menu_music", 4.f, 22050, 5512},
                          {"level_music", 3.3f, 44100, 11025},
                          {"arcade theme", 2.f, 8000, 4000},
                          {"song", 0.6f, 8000, 7000}};
    for (const Case& c : cases) {
        const std::vector<int16_t> loop = toPcm16(synthesizeClip(c.clip, c.seconds, c.rate));
        ClipStream stream(c.clip, c.seconds, c.rate);
        ASSERT_EQ(stream.size(), loop.size()) << c.clip;
        std::vector<int16_t> got, piece(c.piece);
        size_t position = 0;
        while (got.size() < 2 * loop.size()) {
            ASSERT_EQ(stream.render(position, piece, true), piece.size()) << c.clip;
            got.insert(got.end(), piece.begin(), piece.end());
        }
        for (size_t i = 0; i < 2 * loop.size(); ++i)
            ASSERT_EQ(got[i], loop[i % loop.size()])
                << c.clip << " sample " << i << " of a loop of " << loop.size();

        position = loop.size() - 10;
        EXPECT_EQ(stream.render(position, piece, false), 10u) << c.clip;
        EXPECT_EQ(position, loop.size());
        EXPECT_EQ(stream.render(position, piece, false), 0u) << c.clip;
    }
}

// An engine with a camera (the listener) and one source, mixed by a loopback device.
class SoundMix : public ::testing::Test {
  protected:
    void SetUp() override {
        e.buildScene("Sound", [&](Engine& en) {
            SceneObject& cam = en.createObject("Camera");
            cam.addComponent<Camera>();
            speaker = &en.createObject("Speaker");
            source = &speaker->addComponent<AudioSource>();
            source->clip = AudioClip::named("test_engine_idle", 2.0f);
            source->loop = true;
            source->playOnStart = false;
        });
        out = &e.service<SoundOutput>();
        if (!out->open(SoundDevice::Loopback, 22050)) GTEST_SKIP() << "no loopback mixer";
    }
    // Loudness of the next 0.1 s, per channel. The mixer takes changes at its next update and
    // its output limiter looks ahead and lets go again over a few milliseconds, so a stretch is
    // mixed and dropped first.
    std::pair<double, double> loudness() {
        out->mix(2205);
        const std::vector<float> m = out->mix(2205);
        double l = 0, r = 0;
        for (size_t i = 0; i + 1 < m.size(); i += 2) {
            l += m[i] * m[i];
            r += m[i + 1] * m[i + 1];
        }
        return {std::sqrt(l / 2205), std::sqrt(r / 2205)};
    }
    double level() {
        auto [l, r] = loudness();
        return std::max(l, r);
    }
    Engine e;
    SceneObject* speaker = nullptr;
    AudioSource* source = nullptr;
    SoundOutput* out = nullptr;
};

TEST_F(SoundMix, PlayingVoicesMixAndStoppedOnesFallSilent) {
    e.frame(0.1);
    EXPECT_LT(level(), 1e-4);
    source->play();
    e.frame(0.1);
    EXPECT_GT(level(), 0.02);
    EXPECT_EQ(out->playingSources(), 1u);
    source->setVolume(0);
    e.frame(0.1);
    EXPECT_LT(level(), 1e-4);
    source->setVolume(1);
    source->mute = true;
    e.frame(0.1);
    EXPECT_LT(level(), 1e-4);
    source->mute = false;
    source->stop();
    e.frame(0.1);
    EXPECT_LT(level(), 1e-4);
    EXPECT_EQ(out->playingSources(), 0u);
}

// A scene switch frees the sounds only the old scene used; a clip that comes back is made
// again and plays as before.
TEST_F(SoundMix, SoundsOfAGoneSceneAreFreedAndMadeAgainWhenNeeded) {
    source->play();
    e.frame(0.1);
    const double before = level();
    EXPECT_EQ(out->clipSounds(), 1u);
    auto sceneWith = [&](const char* clip, float length) {
        e.buildScene("Next", [clip, length](Engine& en) {
            en.createObject("Camera").addComponent<Camera>();
            AudioSource& s = en.createObject("Speaker").addComponent<AudioSource>();
            s.clip = AudioClip::named(clip, length);
            s.loop = true;
        });
        e.frame(0.1);
    };
    sceneWith("test_coin", 0.5f);
    EXPECT_EQ(out->clipSounds(), 1u);  // the coin's; the engine's went with its scene
    EXPECT_GT(level(), 0.02);
    sceneWith("test_engine_idle", 2.0f);
    EXPECT_EQ(out->clipSounds(), 1u);
    EXPECT_NEAR(level(), before, before * 0.5);
}

TEST_F(SoundMix, SourcesFollowVolumePitchAndRestarts) {
    source->setVolume(0.5f);
    source->pitch = 1.5f;
    source->play();
    e.frame(0.1);
    const uint64_t id = e.service<AudioSystem>().voices().front().id;
    auto s = out->sourceOf(id);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->playing);
    EXPECT_FLOAT_EQ(s->gain, 0.5f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    for (int i = 0; i < 5; ++i) {
        out->mix(2205);
        e.frame(0.1);
    }
    EXPECT_GT(out->sourceOf(id)->offset, 0.5f);
    source->play();  // from the top again
    e.frame(0.02);
    EXPECT_LT(out->sourceOf(id)->offset, 0.2f);

    // A one-shot is a voice of its own, and its sound ends with the clip.
    source->playOneShot(AudioClip::named("test_click", 0.05f), 1);
    e.frame(0.01);
    EXPECT_EQ(out->playingSources(), 2u);
    for (int i = 0; i < 3; ++i) {
        out->mix(2205);
        e.frame(0.1);
    }
    EXPECT_EQ(out->playingSources(), 1u);
}

TEST_F(SoundMix, PositionedSoundsComeFromTheirSideAndPauseHolds) {
    speaker->setPosition({5, 0, 0});  // to the camera's right
    source->spatialBlend = 1;
    source->play();
    e.frame(0.1);
    auto [l, r] = loudness();
    EXPECT_GT(r, l * 1.5) << l << " " << r;
    source->spatialBlend = 0;
    e.frame(0.1);
    auto [l2, r2] = loudness();
    EXPECT_NEAR(l2, r2, 0.2 * r2);

    out->setPaused(true);
    EXPECT_LT(level(), 1e-4);
    out->setPaused(false);
    EXPECT_GT(level(), 0.02);
}

// A busy moment: engine layers, a squeal, crashes and music all at full volume together. The
// voices share full scale in the proportions they asked for, and the mix stays within it; a
// quiet moment is left as it is.
TEST_F(SoundMix, ABusyMomentNeverMixesPastFullScale) {
    std::vector<AudioSource*> sources;
    const char* clips[] = {"engine_loop", "engine_idle",    "engine_high_revs", "tyre_squeal",
                           "crash_heavy", "crash_1",        "music_level",      "coin",
                           "impact_thud", "engine_reverse", "checkpoint",       "crash_2"};
    for (const char* clip : clips) {
        SceneObject& o = e.createObject(clip);
        AudioSource& s = o.addComponent<AudioSource>();
        s.clip = AudioClip::named(clip, 1.5f);
        s.loop = true;
        s.playOnStart = false;
        sources.push_back(&s);
    }
    auto gains = [&] {
        std::vector<float> g;
        for (const Voice& v : e.service<AudioSystem>().voices())
            g.push_back(out->sourceOf(v.id)->gain);
        return g;
    };
    sources[0]->setVolume(0.3f);
    sources[1]->setVolume(0.2f);
    sources[0]->play();
    sources[1]->play();
    e.frame(0.05);
    EXPECT_EQ(gains(), (std::vector<float>{0.3f, 0.2f})) << "within full scale: untouched";

    for (AudioSource* s : sources) {
        s->setVolume(1);
        s->play();
    }
    sources[0]->setVolume(0.5f);
    float peak = 0;
    for (int f = 0; f < 10; ++f) {
        e.frame(0.05);
        const std::vector<float> g = gains();
        ASSERT_EQ(g.size(), sources.size());
        float sum = 0;
        for (float v : g) sum += v;
        EXPECT_LE(sum, 1.0001f);
        EXPECT_NEAR(sum, 1, 1e-4);
        EXPECT_NEAR(g[0], g[1] * 0.5f, 1e-6) << "each keeps its share";
        for (float v : out->mix(1102)) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
    // The master volume scales the capped mix: it never lifts it past full scale.
    out->masterVolume = 1;
    e.frame(0.05);
    for (float v : out->mix(2205)) EXPECT_LE(std::fabs(v), 1.0f);
}

// Positioned sounds are panned by where they are from the listener (the camera at the origin,
// looking along +z): right, left, ahead, half right, and far off.
TEST_F(SoundMix, PanningFollowsPosition) {
    source->spatialBlend = 1;
    source->play();
    struct Row {
        Vec3 at;
        double minRight, maxRight;  // right / (left + right)
    };
    const Row rows[] = {
        {{5, 0, 0}, 0.7, 1.0},    {{-5, 0, 0}, 0.0, 0.3},  {{0, 0, 5}, 0.45, 0.55},
        {{0, 0, -5}, 0.45, 0.55}, {{4, 0, 4}, 0.55, 0.97}, {{-4, 0, 4}, 0.03, 0.45},
        {{60, 0, 0}, 0.7, 1.0},
    };
    double near = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.at.x << " " << r.at.z);
        speaker->setPosition(r.at);
        e.frame(0.05);
        auto [l, rt] = loudness();
        const double share = rt / std::max(1e-9, l + rt);
        EXPECT_GE(share, r.minRight);
        EXPECT_LE(share, r.maxRight);
        if (r.at.x == 5) near = l + rt;
        if (r.at.x == 60) {
            EXPECT_LT(l + rt, near * 0.5) << "farther is quieter";
        }
    }
}

// The music streams through its source's queue: what is mixed is the loop, sample for sample
// up to the mixer's level, over the loop's end; pausing holds its place, a stream that ran dry
// starts again where its voice is, and switching it off empties the queue.
class MusicMix : public SoundMix {
  protected:
    void SetUp() override {
        SoundMix::SetUp();
        if (IsSkipped()) return;
        source->clip = AudioClip::named("test_music", 1.0f);  // shorter than the queue ahead
    }
    uint64_t voice() { return e.service<AudioSystem>().voices().front().id; }
    float offset() { return out->sourceOf(voice())->offset; }
};

TEST_F(MusicMix, TheMixedStreamIsTheLoopAcrossItsEnd) {
    const std::vector<int16_t> loop = toPcm16(synthesizeClip("test_music", 1.0f, 22050));
    source->play();
    e.frame(0.1);
    EXPECT_EQ(out->queuedPieces(), size_t(SoundOutput::kPiecesAhead));
    const auto start = static_cast<size_t>(std::lround(offset() * 22050));
    std::vector<float> left;
    for (int i = 0; i < 25; ++i) {  // 2.5 s: across the loop's end twice
        const std::vector<float> m = out->mix(2205);
        for (size_t k = 0; k < m.size(); k += 2) left.push_back(m[k]);
        e.frame(0.1);
    }
    // The best fit of the mix to the loop from where the source started, give or take the
    // mixer's latency: the same shape throughout, so a gap, a repeat or a jump shows.
    double best = 0;
    for (size_t lag = 0; lag < 512; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 1024; i < left.size(); ++i) {
            const double x = left[i], y = loop[(start + i + loop.size() - lag) % loop.size()];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        best = std::max(best, xy / std::sqrt(xx * yy + 1e-30));
    }
    EXPECT_GT(best, 0.999);
    EXPECT_TRUE(out->sourceOf(voice())->playing);
    EXPECT_NEAR(offset(), std::fmod(source->time(), 1.0f), 0.15);
}

TEST_F(MusicMix, PauseAndRunningDryKeepThePlaceAndMusicOffEmptiesTheQueue) {
    source->play();
    for (int i = 0; i < 4; ++i) {
        out->mix(2205);
        e.frame(0.1);
    }
    const float before = offset();
    EXPECT_GT(before, 0.2f);
    out->setPaused(true);
    for (int i = 0; i < 30; ++i) out->mix(2205);  // longer than the queue ahead
    EXPECT_LT(level(), 1e-4);
    EXPECT_FLOAT_EQ(offset(), before);
    out->setPaused(false);
    EXPECT_GT(level(), 0.02);
    EXPECT_NEAR(offset(), std::fmod(before + 0.2f, 1.f), 0.06);

    // A frame longer than the queue ahead (a slow load) lets the stream run dry; the next frame
    // picks it up where the voice is.
    for (int i = 0; i < 30; ++i) out->mix(2205);
    EXPECT_FALSE(out->sourceOf(voice())->playing);
    e.frame(0.1);
    EXPECT_TRUE(out->sourceOf(voice())->playing);
    EXPECT_NEAR(offset(), source->time(), 0.01);

    // Played again from the top, and gone with its object.
    source->play();
    e.frame(0.02);
    EXPECT_LT(offset(), 0.1f);
    EXPECT_EQ(out->clipSounds(), 1u);
    speaker->setActive(false);
    e.frame(0.1);
    EXPECT_EQ(out->playingSources(), 0u);
    EXPECT_EQ(out->queuedPieces(), 0u);
    EXPECT_LT(level(), 1e-4);
}

TEST(SoundOutputDevice, WithoutADeviceTheGameRunsSilentWithOneLine) {
    Engine e;
    AudioSource* src = nullptr;
    e.buildScene("Quiet", [&](Engine& en) {
        src = &en.createObject("Speaker").addComponent<AudioSource>();
        src->clip = AudioClip::named("test_music", 1);
        src->loop = true;
    });
    log::Capture capture;
    SoundOutput& out = e.service<SoundOutput>();
    EXPECT_FALSE(out.open(SoundDevice::Named, 44100, "no such sound device"));
    EXPECT_FALSE(out.isOpen());
    src->play();
    e.runFrames(10, 0.1);
    EXPECT_TRUE(src->isPlaying());  // the model plays on
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("silent"));
}

}  // namespace
