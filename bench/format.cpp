// Label formatting runs for several labels every frame (revolutions, drift scores), so it
// should cost well under a microsecond per call.
#include "platform/core/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void BM_Revolutions(benchmark::State& state) {
    float rpm = 850.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::formatNumber(rpm, "0,000"));
        rpm += 1.37f;
        if (rpm > 9000.f) rpm = 850.f;
    }
}
BENCHMARK(BM_Revolutions);

void BM_DriftFactor(benchmark::State& state) {
    float f = 1.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::formatNumber(f, "###,###,##0.0"));
        f += 0.016f;
    }
}
BENCHMARK(BM_DriftFactor);

void BM_DecimalTextReal(benchmark::State& state) {
    float v = 0.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::decimalText(v));
        v *= 1.0001f;
    }
}
BENCHMARK(BM_DecimalTextReal);

void BM_DecimalTextWhole(benchmark::State& state) {
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine::decimalText(v++));
}
BENCHMARK(BM_DecimalTextWhole);

// Reference point: the C library's fixed formatting of the same value.
void BM_SnprintfBaseline(benchmark::State& state) {
    float f = 1.f;
    char buf[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.1f", f));
        f += 0.016f;
    }
}
BENCHMARK(BM_SnprintfBaseline);

}  // namespace

BENCHMARK_MAIN();
