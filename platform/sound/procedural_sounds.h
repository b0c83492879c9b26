// Procedural sounds: every clip the game plays is made in code from its name.
//
// recipeFor() picks a recipe from words in the clip's name (case-insensitive, first match):
//   music theme song bgm                  -> Music (a chord loop with bass and arpeggio)
//   reverse                               -> EngineReverse (engine loop with a gear whine)
//   idle                                  -> EngineIdle (slow, low engine loop)
//   high_rev redline                      -> EngineHigh (fast, thin engine loop near the red line)
//   squeal screech                        -> TyreSqueal (a tyre's wavering squeal, a loop)
//   start ignition                        -> EngineStart (starter chug, then the engine catches)
//   engine motor run drive rev            -> EngineRun (engine loop under load)
//   click button tap select               -> Click
//   coin money cash buy purchase          -> Coin
//   checkpoint                            -> Checkpoint
//   thud knock                            -> Thud (a short dull knock: a light hit)
//   crash hit collision bump impact       -> Crash
//   turn swipe whoosh lane skid           -> Turn
//   levelup level_up "level up" unlock    -> LevelUp
//   gameover game_over "game over" lose   -> GameOver
//   reward chime sparkle                  -> Reward (a bright run of bells: coins paid out)
//   victory win finish                    -> Victory
//   anything else                         -> Blip
// synthesize() fills exactly the clip's length (at least 10 ms) with mono samples in -1..1.
// Loops (engine loops, music) are built from whole cycles of the length, so they repeat
// without a click. The same name, length and rate always give the same samples.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class SoundRecipe {
    Music,
    EngineReverse,
    EngineIdle,
    EngineStart,
    EngineRun,
    Click,
    Coin,
    Checkpoint,
    Crash,
    Turn,
    LevelUp,
    GameOver,
    Victory,
    EngineHigh,
    TyreSqueal,
    Thud,
    Reward,
    Blip  // last: the recipes before it are all there are
};

SoundRecipe recipeFor(std::string_view clipName);
const char* recipeName(SoundRecipe recipe);
bool isLoopRecipe(SoundRecipe recipe);

std::vector<float> synthesize(SoundRecipe recipe, float seconds, int sampleRate, uint32_t seed = 1);
// The clip's sound: its recipe, seeded by its name.
std::vector<float> synthesizeClip(std::string_view clipName, float seconds, int sampleRate);
std::vector<int16_t> toPcm16(const std::vector<float>& samples);

// 16-bit samples in a block of their own (what an output device keeps of a clip).
class Pcm16 {
  public:
    const int16_t* data() const { return samples_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    friend Pcm16 synthesizeClipPcm16(std::string_view, float, int);
    struct Free {
        void operator()(int16_t* p) const { std::free(p); }
    };
    std::unique_ptr<int16_t, Free> samples_;
    size_t size_ = 0;
};

// The same samples as toPcm16(synthesizeClip(...)) with no second copy: the 16-bit samples
// take the place of the float ones as they are converted, and the rest is given back (a long
// music loop is large: 96 s are 17 MB of floats).
Pcm16 synthesizeClipPcm16(std::string_view clipName, float seconds, int sampleRate);

// The music is long (a level's loop is 96 s, 8.5 MB of 16-bit samples), so it is played as a
// stream: made a piece at a time, each piece exactly the same stretch of
// synthesizeClipPcm16(), so pieces joined in order (and round the loop's end) are the loop.
bool streamsInPieces(std::string_view clipName);

class ClipStream {
  public:
    // Finds the loop's loudness by making it once, a piece at a time (memory stays small);
    // the process remembers it for the length and rate, so the next stream of it starts at once.
    ClipStream(std::string_view clipName, float seconds, int sampleRate);
    size_t size() const { return total_; }  // samples in the whole clip
    int sampleRate() const { return rate_; }
    // Fills `out` from sample `position` on and moves `position` past what it wrote. A loop
    // goes on from its start at the end; otherwise it stops there, so fewer are written.
    size_t render(size_t& position, std::span<int16_t> out, bool loop);

  private:
    static constexpr size_t kScanPiece = 16384;
    int rate_;
    double length_;
    size_t total_;
    float gain_ = 1;
    std::vector<float> scratch_;
};

}  // namespace engine
