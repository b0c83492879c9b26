// Random numbers for gameplay, from the session's source (platform/core/session.h), which a
// run or a test seeds or replaces.
//
// Ranges follow the engine's rules: a real range [a, b] includes both ends (a > b is
// swapped); a whole range [a, b) excludes b, gives a when a == b and (b, a] when a > b.
// Seeded sources produce the same sequence on every run and platform: values are derived
// from the raw 64-bit generator here, never through the standard distributions, whose
// output differs between library implementations. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace engine {

class RandomSource {
  public:
    virtual ~RandomSource();
    // Uniform in [0, 1], both ends included.
    virtual float value() = 0;
    virtual float range(float a, float b);
    // The default maps value() onto the range; sources with a raw generator do better.
    virtual int range(int a, int b);
};

class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(uint64_t seed);
    ~SeededRandom() override;
    SeededRandom(SeededRandom&&) noexcept;
    SeededRandom& operator=(SeededRandom&&) noexcept;
    float value() override;
    int range(int a, int b) override;
    uint64_t next();  // the raw 64-bit draw

  private:
    struct Engine;  // the standard 64-bit Mersenne twister, kept out of this header
    std::unique_ptr<Engine> engine_;
};

// Plays back queued values, for tests and scripted scenarios. value() and range(float)
// take the next queued float, range(int) the next queued int; every call takes one, even
// a range(a, a). A queued value outside the asked range is clamped into it and logged as
// an error, so a script that no longer matches the code shows up. With its queue empty,
// a call falls back to a SeededRandom (seed from the constructor), so a script may cover
// just the first few draws and the rest stays deterministic.
class ScriptedRandom : public RandomSource {
  public:
    explicit ScriptedRandom(uint64_t fallbackSeed = 0);
    void pushFloat(float v) { floats_.push_back(v); }
    void pushInt(int v) { ints_.push_back(v); }
    size_t pendingFloats() const { return floats_.size(); }
    size_t pendingInts() const { return ints_.size(); }

    float value() override;
    float range(float a, float b) override;
    int range(int a, int b) override;

  private:
    std::deque<float> floats_;
    std::deque<int> ints_;
    SeededRandom fallback_;
};

// The current session's source (Session::random, which sets and seeds it).
RandomSource& random();
// A seed from the system's entropy (a fresh one per call).
uint64_t entropySeed();

// A random index into a list of `count` entries: random().range(0, count). For an empty
// list (count ≤ 0) it returns 0 without drawing; callers must check count before indexing.
int randomIndex(int count);

}  // namespace engine
