// Heap allocations of a steady frame. This program replaces the global operator new and
// delete with counting ones, plays the demo through the whole game, and tallies what each
// frame allocates while a campaign vehicle is driven and while an arcade run is on, leaving
// out the first frames after each scene switch (start-ups, first sounds, first copies).
// The counters per state are: frames counted, frames that allocated anything, allocations
// per frame (mean and the largest frame). The time is one whole playthrough.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "arcade/LaneGameController.h"
#include "bench/demo_run.h"
#include "demo/DemoDirector.h"
#include "platform/core/device.h"

namespace {
std::atomic<uint64_t> gAllocations{0};

void* counted(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAligned(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr double kDt = 1.0 / 64;
constexpr int kSettleFrames = 64;  // frames after a scene switch that are not counted

struct Tally {
    uint64_t frames = 0, allocatingFrames = 0, allocations = 0, most = 0;
    void add(uint64_t n) {
        ++frames;
        allocations += n;
        if (n) ++allocatingFrames;
        most = std::max(most, n);
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "_frames"] = static_cast<double>(frames);
        state.counters[prefix + "_allocating_frames"] = static_cast<double>(allocatingFrames);
        state.counters[prefix + "_allocs_per_frame"] =
            frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
        state.counters[prefix + "_max_allocs"] = static_cast<double>(most);
    }
};

void BM_SteadyFrameAllocations(benchmark::State& state) {
    engine::log::Capture quiet;
    Tally driving, arcade;
    for (auto _ : state) {
        benchdemo::freshRun();
        engine::Engine e;
        e.service<engine::Device>().setOpenerEnabled(false);
        e.setBuildList(benchdemo::gameBuildList());
        e.loadSceneNow("Boot");
        auto& director = e.service<DemoDirector>();
        DemoDirector::Plan plan;
        plan.followOrientation = true;
        director.start(plan);
        uint64_t loads = e.sceneLoads(), settled = 0;
        while (director.running() && e.time().realTime < 1800) {
            const uint64_t before = gAllocations.load(std::memory_order_relaxed);
            e.frame(kDt);
            const uint64_t made = gAllocations.load(std::memory_order_relaxed) - before;
            if (e.sceneLoads() != loads) {
                loads = e.sceneLoads();
                settled = 0;
                continue;
            }
            if (++settled <= kSettleFrames) continue;
            if (const auto* d = e.findComponent<DemoDriver>(); d && d->activity() == "driving")
                driving.add(made);
            else if (const auto* gc = e.findComponent<LaneRun::LaneGameController>();
                     gc && gc->activeCar() && !gc->isGameOver)
                arcade.add(made);
        }
        if (!director.finished()) state.SkipWithError("the demo did not play through");
    }
    driving.report(state, "campaign_driving");
    arcade.report(state, "arcade_run");
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
