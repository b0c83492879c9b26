#include "platform/sound/procedural_sounds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>

namespace engine {

namespace {

constexpr double kTau = 6.283185307179586;

struct Rule {
    // The recipe chosen when any of the words occurs anywhere in the lower-cased clip name, so the
    // words must be lower case.
    SoundRecipe recipe;
    std::vector<const char*> words;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        {SoundRecipe::Music, {"music", "theme", "song", "bgm"}},
        {SoundRecipe::EngineReverse, {"reverse"}},
        {SoundRecipe::EngineIdle, {"idle"}},
        {SoundRecipe::EngineHigh, {"high_rev", "redline"}},
        {SoundRecipe::TyreSqueal, {"squeal", "screech"}},
        {SoundRecipe::EngineStart, {"start", "ignition"}},
        {SoundRecipe::EngineRun, {"engine", "motor", "run", "drive", "rev"}},
        {SoundRecipe::Click, {"click", "button", "tap", "select"}},
        {SoundRecipe::Coin, {"coin", "money", "cash", "buy", "purchase"}},
        {SoundRecipe::Checkpoint, {"checkpoint"}},
        {SoundRecipe::Thud, {"thud", "knock"}},
        {SoundRecipe::Crash, {"crash", "hit", "collision", "bump", "impact"}},
        {SoundRecipe::Turn, {"turn", "swipe", "whoosh", "lane", "skid"}},
        {SoundRecipe::LevelUp, {"levelup", "level_up", "level up", "unlock"}},
        {SoundRecipe::GameOver, {"gameover", "game_over", "game over", "lose"}},
        {SoundRecipe::Reward, {"reward", "chime", "sparkle"}},
        {SoundRecipe::Victory, {"victory", "win", "finish"}},
    };
    return r;
}

// Deterministic noise in -1..1.
struct Noise {
    uint32_t s;
    // Zero is replaced because the shifts and xors in next() would turn a zero state into zero for
    // ever.
    explicit Noise(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the 32-bit state onto the range: 0x40000000 gives -0.5 and 0x80000000 gives 0.
        return static_cast<float>(s) / 2147483648.f - 1.f;
    }
};

// FNV-1a over the bytes. The cast to unsigned char keeps the hash the same whether or not plain
// char is signed.
uint32_t hashName(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// A frequency near f with a whole number of cycles in `length` seconds.
double wholeCycles(double f, double length) {
    return std::max(1.0, std::round(f * length)) / length;
}

double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Phase is counted in cycles, not radians: 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
double triangle(double phase) {
    const double x = phase - std::floor(phase);
    return 4.0 * std::fabs(x - 0.5) - 1.0;
}

double square(double phase) {
    return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0;
}

// Where the samples being made lie: out[0] is sample `first` of a clip of `total` samples (a
// whole clip is first 0, total out.size(); a stream asks for one stretch at a time).
struct Window {
    size_t first = 0;
    size_t total = 0;
};

// Adds a note: a wave from `start` for `dur` seconds with a short attack and an exponential
// tail that reaches silence by the note's end. Only the note's samples inside the window are
// worked out, each exactly as a whole clip has it.
template <class Wave>
void note(std::span<float> out, Window w, int rate, double start, double dur, double freq,
          double amp, Wave wave) {
    const size_t s0 = static_cast<size_t>(std::max(0.0, start * rate));
    const size_t n = static_cast<size_t>(dur * rate);
    const size_t from = std::max(s0, w.first);
    const size_t to = std::min({s0 + n, w.total, w.first + out.size()});
    for (size_t j = from; j < to; ++j) {
        const size_t i = j - s0;
        const double t = static_cast<double>(i) / rate;
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (dur - t) / 0.02);
        const double env = attack * std::exp(-3.0 * t / dur) * std::max(0.0, release);
        out[j - w.first] += static_cast<float>(amp * env * wave(freq * t));
    }
}

template <class Wave>
void note(std::span<float> out, int rate, double start, double dur, double freq, double amp,
          Wave wave) {
    note(out, Window{0, out.size()}, rate, start, dur, freq, amp, wave);
}

// The music loop before its loudness is set: four chords (I V vi IV) in whole beats of the
// loop, so it repeats exactly.
void music(std::span<float> out, Window w, int rate, double len) {
    const int beats = std::max(4, static_cast<int>(std::lround(len * 2)) / 4 * 4);
    const double beat = len / beats;
    const int roots[] = {48, 55, 57, 53};
    const int third[] = {4, 4, 3, 4};
    const double from = static_cast<double>(w.first),
                 to = static_cast<double>(w.first + out.size());
    for (int b = 0; b < beats; ++b) {
        // A beat's notes lie within it (give or take a sample), so beats away from the
        // window add nothing.
        if ((b - 1) * beat * rate > to || (b + 2) * beat * rate < from) continue;
        const int chord = (b * 4 / beats) % 4;
        const int root = roots[chord];
        note(out, w, rate, b * beat, beat, midi(root - 12), 0.35, triangle);
        const int arp[] = {0, third[chord], 7, 12};
        for (int k = 0; k < 2; ++k)
            note(out, w, rate, (b + 0.5 * k) * beat, beat * 0.5,
                 midi(root + 12 + arp[(b * 2 + k) % 4]), 0.18, triangle);
    }
}

void engineLoop(std::span<float> out, int rate, double length, double firing, double load,
                double whine, Noise& noise) {
    const double f = wholeCycles(firing, length);
    const double wobble = wholeCycles(firing / 8.0, length);
    const double whineF = wholeCycles(firing * 9.0, length);
    // A smoothed noise burst per firing, repeated every cycle so the loop stays seamless.
    const int period = std::max(1, static_cast<int>(std::lround(rate / f)));
    std::vector<float> burst(static_cast<size_t>(period));
    float lp = 0;
    for (float& b : burst) {
        lp += 0.2f * (noise.next() - lp);
        b = lp;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0;
        for (int k = 1; k <= 7; ++k) s += std::sin(kTau * f * k * t) / (k * (k % 2 ? 1.0 : 1.6));
        const double pulse = std::pow(std::max(0.0, std::sin(kTau * f * t)), 6.0);
        s = 0.5 * s + 0.6 * pulse * load;
        s *= 0.85 + 0.15 * std::sin(kTau * wobble * t);
        s += 0.25 * load * burst[i % burst.size()];
        s += whine * std::sin(kTau * whineF * t);
        out[i] = static_cast<float>(s);
    }
}

// Rubber skating on asphalt: two close tones that beat against each other, a slow waver in
// pitch and a hiss, all in whole cycles of the loop so it repeats without a click.
void tyreSqueal(std::span<float> out, int rate, double length, Noise& noise) {
    const double f1 = wholeCycles(1180, length), f2 = wholeCycles(1243, length);
    const double waver = wholeCycles(5, length), swell = wholeCycles(1.5, length);
    double hiss = 0, prev = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double bend = 0.02 * std::sin(kTau * waver * t) / (kTau * waver) * f1;
        double s = std::sin(kTau * (f1 * t + bend)) + 0.6 * std::sin(kTau * (f2 * t + bend));
        s += 0.25 * std::sin(kTau * 2 * (f1 * t + bend));
        s *= 0.75 + 0.25 * std::sin(kTau * swell * t);
        const double n = noise.next();
        hiss += 0.5 * (n - prev - hiss);  // the noise's top half: a hiss, not a rumble
        prev = n;
        out[i] = static_cast<float>(0.6 * s + 0.35 * hiss);
    }
}

// The starting value `m` lets a scan made in pieces carry its maximum from one piece to the next.
float loudest(std::span<const float> samples, float m = 0) {
    for (float v : samples) m = std::max(m, std::fabs(v));
    return m;
}

// What brings a sound whose loudest sample is `m` to `peak` (1 for silence, which stays so).
float gainFor(float peak, float m) {
    return m < 1e-9f ? 1.f : peak / m;
}

// Scales up as well as down: a loudest sample of 1.6 with peak 0.8 halves everything, while one of
// 0.4 doubles it.
void normalize(std::span<float> out, float peak) {
    const float m = loudest(out);
    if (m < 1e-9f) return;
    const float k = gainFor(peak, m);
    for (float& v : out) v *= k;
}

}  // namespace

// Matching ignores case and looks for substrings; a name with no known word becomes a blip.
SoundRecipe recipeFor(std::string_view clipName) {
    std::string n(clipName);
    // tolower needs a value in unsigned char range, and plain char may be negative for non-ASCII
    // bytes.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Rule& r : rules())
        for (const char* w : r.words)
            if (n.find(w) != std::string::npos) return r.recipe;
    return SoundRecipe::Blip;
}

const char* recipeName(SoundRecipe r) {
    switch (r) {
        case SoundRecipe::Music:
            return "music";
        case SoundRecipe::EngineReverse:
            return "engine reverse";
        case SoundRecipe::EngineIdle:
            return "engine idle";
        case SoundRecipe::EngineStart:
            return "engine start";
        case SoundRecipe::EngineRun:
            return "engine running";
        case SoundRecipe::Click:
            return "click";
        case SoundRecipe::Coin:
            return "coin";
        case SoundRecipe::Checkpoint:
            return "checkpoint";
        case SoundRecipe::Crash:
            return "crash";
        case SoundRecipe::Turn:
            return "turn";
        case SoundRecipe::LevelUp:
            return "level up";
        case SoundRecipe::GameOver:
            return "game over";
        case SoundRecipe::Victory:
            return "victory";
        case SoundRecipe::EngineHigh:
            return "engine high revs";
        case SoundRecipe::TyreSqueal:
            return "tyre squeal";
        case SoundRecipe::Thud:
            return "thud";
        case SoundRecipe::Reward:
            return "reward";
        case SoundRecipe::Blip:
            return "blip";
    }
    return "?";
}

bool isLoopRecipe(SoundRecipe r) {
    return r == SoundRecipe::Music || r == SoundRecipe::EngineIdle || r == SoundRecipe::EngineRun ||
           r == SoundRecipe::EngineReverse || r == SoundRecipe::EngineHigh ||
           r == SoundRecipe::TyreSqueal;
}

namespace {

float peakOf(SoundRecipe r) {
    return isLoopRecipe(r) ? 0.6f : 0.8f;
}

int usableRate(int rate) {
    return std::max(rate, 8000);
}
double usableLength(float seconds) {
    return std::max(0.01, std::isfinite(seconds) ? static_cast<double>(seconds) : 1.0);
}
size_t sampleCount(float seconds, int rate) {
    return static_cast<size_t>(std::lround(usableLength(seconds) * usableRate(rate)));
}

// Fills `out` (sampleCount() zeros) with the recipe's sound.
void synthesizeInto(SoundRecipe recipe, float seconds, int rate, uint32_t seed,
                    std::span<float> out) {
    rate = usableRate(rate);
    const double len = usableLength(seconds);
    Noise noise(seed);
    auto sine = [](double ph) { return std::sin(kTau * ph); };
    switch (recipe) {
        case SoundRecipe::EngineIdle:
            engineLoop(out, rate, len, 28, 0.5, 0.0, noise);
            break;
        case SoundRecipe::EngineRun:
            engineLoop(out, rate, len, 55, 1.0, 0.03, noise);
            break;
        case SoundRecipe::EngineReverse:
            engineLoop(out, rate, len, 40, 0.8, 0.12, noise);
            break;
        // Near the red line the firing is a blur: a thin, hard note with the valve-train's whine.
        case SoundRecipe::EngineHigh:
            engineLoop(out, rate, len, 96, 0.7, 0.1, noise);
            break;
        case SoundRecipe::TyreSqueal:
            tyreSqueal(out, rate, len, noise);
            break;
        case SoundRecipe::EngineStart: {
            // The starter turns over for the first half, then the engine catches and settles.
            const double crank = len * 0.5;
            double lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / rate;
                lp += 0.1 * (noise.next() - lp);
                double s;
                if (t < crank) {
                    const double chug = std::pow(std::max(0.0, std::sin(kTau * 7.0 * t)), 3.0);
                    s = chug * (0.6 * std::sin(kTau * 90 * t) + 0.8 * lp);
                } else {
                    const double u = (t - crank) / std::max(1e-3, len - crank);
                    const double f = 30 + 50 * std::exp(-4 * u);
                    s = 0.7 * std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t) + 0.3 * lp;
                    s *= std::min(1.0, (len - t) / 0.05);
                }
                out[i] = static_cast<float>(s);
            }
            break;
        }
        case SoundRecipe::Click:
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / rate;
                out[i] = static_cast<float>(std::exp(-t / 0.006) *
                                            (0.7 * std::sin(kTau * 2200 * t) + 0.3 * noise.next()));
            }
            break;
        case SoundRecipe::Coin:
            note(out, rate, 0, std::min(len, 0.08), midi(83), 0.5, square);
            note(out, rate, 0.08, std::max(0.01, std::min(len, 0.6) - 0.08), midi(88), 0.5, square);
            break;
        case SoundRecipe::Checkpoint: {
            const double step = std::min(len, 0.9) / 3;
            for (int k = 0; k < 3; ++k)
                note(out, rate, k * step, step * (k == 2 ? 1.0 : 0.9), midi(84 + 4 * k - (k == 2)),
                     0.6, sine);
            break;
        }
        case SoundRecipe::Crash: {
            double lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / rate;
                lp += 0.35 * (noise.next() - lp);
                const double env = std::exp(-t / (0.18 * std::min(1.0, len)));
                out[i] = static_cast<float>(
                    env * (0.8 * lp + 0.7 * std::sin(kTau * 55 * t) * std::exp(-t / 0.08)));
            }
            break;
        }
        case SoundRecipe::Thud: {
            // A body panel knocked: a low thump that dies in a tenth of a second, a little grit.
            double lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / rate;
                lp += 0.08 * (noise.next() - lp);
                const double f = 70 + 50 * std::exp(-t / 0.03);
                out[i] =
                    static_cast<float>(std::exp(-t / 0.07) * (std::sin(kTau * f * t) + 1.5 * lp) *
                                       std::min(1.0, t / 0.002));
            }
            break;
        }
        case SoundRecipe::Turn: {
            // A sweep of filtered noise that rises and falls.
            double lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const double x = static_cast<double>(i) / out.size();
                const double cut = 0.02 + 0.25 * std::sin(3.14159265 * x);
                lp += cut * (noise.next() - lp);
                out[i] = static_cast<float>(std::sin(3.14159265 * x) * lp);
            }
            break;
        }
        case SoundRecipe::LevelUp: {
            const int notes[] = {72, 76, 79, 84};
            const double step = std::min(len, 0.8) / 5;
            for (int k = 0; k < 4; ++k)
                note(out, rate, k * step, k == 3 ? step * 2 : step, midi(notes[k]), 0.5, triangle);
            break;
        }
        case SoundRecipe::GameOver: {
            const int notes[] = {67, 66, 65, 64};
            const double step = std::min(len, 1.6) / 5;
            for (int k = 0; k < 4; ++k)
                note(out, rate, k * step, k == 3 ? step * 2 : step, midi(notes[k] - 12), 0.4,
                     square);
            break;
        }
        case SoundRecipe::Reward: {
            // Coins paid out: a quick rising run of bell tones (a fifth over each note rings
            // with it), the last one left to ring.
            const int notes[] = {84, 88, 91, 96, 100};
            const double step = std::min(len, 1.0) / 8;
            for (int k = 0; k < 5; ++k) {
                const double at = k * step, hold = k == 4 ? std::max(0.01, len - at) : step * 2.5;
                note(out, rate, at, hold, midi(notes[k]), 0.3, sine);
                note(out, rate, at, hold * 0.6, midi(notes[k] + 7), 0.12, sine);
            }
            break;
        }
        case SoundRecipe::Victory: {
            const int notes[] = {72, 72, 72, 79, 76, 84};
            const double beats[] = {0, 0.5, 1, 1.5, 2.5, 3};
            const double beat = std::min(len, 2.0) / 5;
            for (int k = 0; k < 6; ++k)
                note(out, rate, beats[k] * beat, (k == 5 ? 2.0 : 0.5) * beat, midi(notes[k]), 0.45,
                     triangle);
            break;
        }
        case SoundRecipe::Music:
            music(out, Window{0, out.size()}, rate, len);
            break;
        case SoundRecipe::Blip:
            note(out, rate, 0, std::min(len, 0.15), 880, 0.5, sine);
            break;
    }
    normalize(out, peakOf(recipe));
}

int16_t pcm16(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
}

}  // namespace

std::vector<float> synthesize(SoundRecipe recipe, float seconds, int rate, uint32_t seed) {
    std::vector<float> out(sampleCount(seconds, rate), 0.f);
    synthesizeInto(recipe, seconds, rate, seed, out);
    return out;
}

// The recipe ignores case but the seed doesn't: "Crash" and "crash" share a recipe with different
// noise.
std::vector<float> synthesizeClip(std::string_view clipName, float seconds, int sampleRate) {
    return synthesize(recipeFor(clipName), seconds, sampleRate, hashName(clipName));
}

std::vector<int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = pcm16(samples[i]);
    return out;
}

// Floats and 16-bit samples share one allocation, so the peak is four bytes a sample rather than
// six. If it can't be had, the default-made result is returned.
Pcm16 synthesizeClipPcm16(std::string_view clipName, float seconds, int sampleRate) {
    Pcm16 pcm;
    const size_t n = sampleCount(seconds, sampleRate);
    // calloc rather than malloc, because the notes are added to what the buffer already holds.
    void* memory = std::calloc(n, sizeof(float));
    if (!memory) return pcm;
    synthesizeInto(recipeFor(clipName), seconds, sampleRate, hashName(clipName),
                   std::span<float>(static_cast<float*>(memory), n));
    // Each 16-bit sample is written where the floats before it lay, a block at a time
    // (copied through a scratch block, so no memory is read as two types).
    unsigned char* bytes = static_cast<unsigned char*>(memory);
    constexpr size_t kBlock = 1024;
    float in[kBlock];
    int16_t out[kBlock];
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t count = std::min(kBlock, n - at);
        std::memcpy(in, bytes + at * sizeof(float), count * sizeof(float));
        for (size_t i = 0; i < count; ++i) out[i] = pcm16(in[i]);
        // Writing never catches up with unread floats, as output takes half the space: the block
        // at sample 1024 is read from bytes 4096 to 8191 and written to 2048 to 4095.
        std::memmove(bytes + at * sizeof(int16_t), out, count * sizeof(int16_t));
    }
    // The float half goes back (a large block shrinks where it lies).
    void* shrunk = std::realloc(memory, std::max<size_t>(1, n * sizeof(int16_t)));
    // When realloc fails the old block is still valid and is kept. Either way the memory comes
    // from the C allocator, so its owner must release it with free.
    pcm.samples_.reset(static_cast<int16_t*>(shrunk ? shrunk : memory));
    pcm.size_ = n;
    return pcm;
}

bool streamsInPieces(std::string_view clipName) {
    return recipeFor(clipName) == SoundRecipe::Music;
}

ClipStream::ClipStream(std::string_view clipName, float seconds, int sampleRate)
    : rate_(usableRate(sampleRate)),
      length_(usableLength(seconds)),
      total_(sampleCount(seconds, sampleRate)) {
    (void)clipName;  // the music is the same tune whatever its name
    // The loudness is the whole loop's, so it is found by making the loop once, a piece at a
    // time, and remembered for the process (a level played again starts without the wait).
    static std::mutex mutex;
    static std::map<std::pair<double, int>, float> gains;  // (length, rate)
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(length_, rate_);
    if (auto it = gains.find(key); it != gains.end()) {
        gain_ = it->second;
        return;
    }
    float m = 0;
    for (size_t at = 0; at < total_; at += kScanPiece) {
        const size_t count = std::min(kScanPiece, total_ - at);
        scratch_.assign(count, 0.f);
        music(scratch_, Window{at, total_}, rate_, length_);
        m = loudest(scratch_, m);
    }
    gain_ = gainFor(peakOf(SoundRecipe::Music), m);
    gains.emplace(key, gain_);
    scratch_ = {};
}

// The caller owns `position`, which moves on by the samples written. With 1000 samples in total,
// position 900 and 300 wanted, a looping call writes 100, wraps, writes 200 and leaves 200.
// Without looping it writes 100 and returns that; later calls return 0.
size_t ClipStream::render(size_t& position, std::span<int16_t> out, bool loop) {
    size_t written = 0;
    while (written < out.size()) {
        if (position >= total_) {
            if (!loop) break;
            position = 0;
        }
        // Stops each piece at the loop's end, because music() leaves anything past the total
        // silent.
        const size_t count = std::min(out.size() - written, total_ - position);
        scratch_.assign(count, 0.f);
        music(scratch_, Window{position, total_}, rate_, length_);
        for (size_t i = 0; i < count; ++i) {
            float v = scratch_[i];
            if (gain_ != 1.f) v *= gain_;
            out[written + i] = pcm16(v);
        }
        written += count;
        position += count;
    }
    // A looping call that ends exactly on the last sample hands back 0 rather than the total.
    if (loop && position >= total_) position = 0;
    return written;
}

}  // namespace engine
