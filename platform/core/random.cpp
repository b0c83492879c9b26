/*
 * Turns raw generator draws or queued values into numbers within a requested range. RandomSource
 * derives its ranges from value(), SeededRandom draws whole numbers straight from its 64-bit
 * generator, and ScriptedRandom serves its queues first. The free functions at the end draw from
 * the current session's source, so they share one sequence and the order of calls decides who gets
 * which number.
 */
#include "platform/core/random.h"

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <utility>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/session.h"

namespace engine {

// ---- RandomSource -------------------------------------------------------------------

RandomSource::~RandomSource() = default;

float RandomSource::range(float a, float b) {
    if (a > b) std::swap(a, b);
    float v = value();
    // Blended rather than a + (b − a)·v: exact at both ends and no overflow for wide ranges.
    float r = a * (1.f - v) + b * v;
    // Rounding in the blend can land just outside the ends, hence the clamp.
    return r < a ? a : (r > b ? b : r);
}

int RandomSource::range(int a, int b) {
    if (a == b) return a;
    // For a > b the results are (b, a]: range(5, 2) gives lo 3 and span 3, so 3, 4 or 5. The
    // 64-bit arithmetic keeps the span from overflowing when a and b are near opposite int limits.
    int64_t lo = a < b ? a : int64_t{b} + 1;
    int64_t span = a < b ? int64_t{b} - a : int64_t{a} - b;
    auto k =
        static_cast<int64_t>(std::floor(static_cast<double>(value()) * static_cast<double>(span)));
    if (k >= span) k = span - 1;  // value() may return exactly 1
    return static_cast<int>(lo + k);
}

// ---- SeededRandom -------------------------------------------------------------------

struct SeededRandom::Engine {
    std::mt19937_64 gen;
};

SeededRandom::SeededRandom(uint64_t seed)
    : engine_(std::make_unique<Engine>(Engine{std::mt19937_64(seed)})) {}
SeededRandom::~SeededRandom() = default;
// A moved-from source has no engine, so it must be assigned again before it draws.
SeededRandom::SeededRandom(SeededRandom&&) noexcept = default;
SeededRandom& SeededRandom::operator=(SeededRandom&&) noexcept = default;

uint64_t SeededRandom::next() {
    return engine_->gen();
}

float SeededRandom::value() {
    // 24 random bits over 2^24 − 1: every float step of [0, 1] at that spacing, 1 included.
    return static_cast<float>(next() >> 40) / 16777215.f;
}

int SeededRandom::range(int a, int b) {
    if (a == b) return a;
    int64_t lo = a < b ? a : int64_t{b} + 1;
    auto span = static_cast<uint64_t>(a < b ? int64_t{b} - a : int64_t{a} - b);
    // Rejection keeps every result equally likely: drop the draws of the partial last block.
    uint64_t threshold = (0 - span) % span;
    // Unsigned 0 - span is 2^64 - span, so threshold equals 2^64 mod span. For span 10 that is 6:
    // draws 0 to 5 are repeated, and the number of draws left divides evenly by 10.
    uint64_t x;
    do {
        x = next();
    } while (x < threshold);
    return static_cast<int>(lo + static_cast<int64_t>(x % span));
}

// ---- ScriptedRandom -----------------------------------------------------------------

ScriptedRandom::ScriptedRandom(uint64_t fallbackSeed) : fallback_(fallbackSeed) {}

namespace {

// The queue must not be empty and lo must not exceed hi; callers see to both. The value is used up
// even when it has to be clamped.
template <class T>
T popClamped(std::deque<T>& queue, T lo, T hi, const char* what) {
    T v = queue.front();
    queue.pop_front();
    if (v >= lo && v <= hi) return v;  // NaN fails this too
    // v != v holds only for NaN, which becomes lo.
    T clamped = v < lo || v != v ? lo : hi;
    log::error(std::string("ScriptedRandom: queued ") + what + " " + decimalText(v) + " outside [" +
               decimalText(lo) + ", " + decimalText(hi) + "], using " + decimalText(clamped));
    return clamped;
}

}  // namespace

float ScriptedRandom::value() {
    if (floats_.empty()) return fallback_.value();
    return popClamped(floats_, 0.f, 1.f, "value");
}

float ScriptedRandom::range(float a, float b) {
    if (floats_.empty()) return fallback_.range(a, b);
    if (a > b) std::swap(a, b);
    return popClamped(floats_, a, b, "real");
}

int ScriptedRandom::range(int a, int b) {
    if (ints_.empty()) return fallback_.range(a, b);
    // popClamped takes inclusive bounds, so the open end moves in by one: range(2, 5) allows 2 to
    // 4, range(5, 2) allows 3 to 5, and range(4, 4) only 4.
    int lo = a, hi = a;
    if (a < b)
        hi = b - 1;
    else if (a > b)
        lo = b + 1;
    return popClamped(ints_, lo, hi, "whole number");
}

// ---- the session's source -----------------------------------------------------------

uint64_t entropySeed() {
    // random_device may throw where no entropy source is available; the clock's tick count then
    // serves as the seed.
    try {
        std::random_device rd;
        return (uint64_t{rd()} << 32) ^ rd();
    } catch (...) {
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

RandomSource& random() {
    return Session::current().random();
}

int randomIndex(int count) {
    return count <= 0 ? 0 : random().range(0, count);
}

}  // namespace engine
