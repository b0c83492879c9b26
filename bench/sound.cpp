// The streamed music's costs, at the output's 44.1 kHz: making one queued piece of a level's
// 96 s loop (what a frame pays when a piece has played), finding the loop's loudness once when
// it first starts, and making the whole loop at once as a clip held in memory would.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sound/procedural_sounds.h"
#include "platform/sound/sound_output.h"

namespace {

constexpr int kRate = 44100;
constexpr float kLoop = 96;

void BM_MusicPiece(benchmark::State& state) {
    engine::ClipStream stream("music_campaign", kLoop, kRate);
    std::vector<int16_t> piece(static_cast<size_t>(engine::SoundOutput::kPieceSeconds * kRate));
    size_t position = 0;
    for (auto _ : state) {
        stream.render(position, piece, true);
        benchmark::DoNotOptimize(piece.data());
    }
    state.counters["piece_KB"] = piece.size() * sizeof(int16_t) / 1024.0;
    state.counters["queue_KB"] = engine::SoundOutput::kPiecesAhead * state.counters["piece_KB"];
}
BENCHMARK(BM_MusicPiece)->Unit(benchmark::kMicrosecond);

// A length of its own each time (in every repetition too): a loudness found once is remembered.
void BM_MusicLoudnessScan(benchmark::State& state) {
    static float length = kLoop;
    for (auto _ : state) {
        length += 0.01f;
        engine::ClipStream stream("music_campaign", length, kRate);
        benchmark::DoNotOptimize(stream.size());
    }
}
BENCHMARK(BM_MusicLoudnessScan)->Unit(benchmark::kMillisecond);

void BM_MusicWholeLoop(benchmark::State& state) {
    for (auto _ : state) {
        const engine::Pcm16 pcm = engine::synthesizeClipPcm16("music_campaign", kLoop, kRate);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(BM_MusicWholeLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
