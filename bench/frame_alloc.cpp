// Heap allocations of a steady frame. This program replaces the global operator new and
// delete with counting ones, plays the demo through the whole game, and tallies what each
// frame allocates while a campaign vehicle is driven and while an arcade run is on, leaving
// out the first frames after each scene switch and after the drive or the run begins (the
// start-ups, first sounds and first copies).
// An arcade run copies road pieces, pick-ups and details from templates as it goes; its frames
// are told apart by whether they made such copies. The counters per state are: frames
// counted, frames that allocated anything, allocations per frame (mean and the largest
// frame). The test drive's lap is counted too. The time is one whole playthrough.
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "arcade/LaneGameController.h"
#include "bench/demo_run.h"
#include "demo/DemoDirector.h"
#include "flow/FreeDrive.h"
#include "platform/core/device.h"

namespace {
std::atomic<uint64_t> gAllocations{0};

// GS_ALLOC_TRACE=1: the call stacks of the counted frames' allocations, printed at the end
// (raw addresses; addr2line -f -C -e bench_frame_alloc turns them into names).
constexpr int kTraceDepth = 16, kTraces = 4096;
struct Trace {
    void* frames[kTraceDepth];
    int depth;
    int kind;
    std::size_t bytes;
};
Trace gTraces[kTraces];
int gTraceCount = 0;
bool gTracing = false;
int gTraceKind = 0;
thread_local bool tInTrace = false;

void trace(std::size_t bytes) {
    if (!gTracing || tInTrace || gTraceCount >= kTraces) return;
    tInTrace = true;
    Trace& t = gTraces[gTraceCount++];
    t.depth = backtrace(t.frames, kTraceDepth);
    t.kind = gTraceKind;
    t.bytes = bytes;
    tInTrace = false;
}

void* counted(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    trace(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAligned(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    trace(n);
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p =
            std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kDt = 1.0 / 64;
constexpr int kSettleFrames = 64;  // frames after a switch that are not counted
constexpr std::size_t kLogRoom =
    1024;  // lines made ready in the log capture (a playthrough writes far fewer)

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

void printTraces() {
    std::vector<std::pair<int, int>> seen;  // (first trace, count)
    for (int i = 0; i < gTraceCount; ++i) {
        bool found = false;
        for (auto& [first, count] : seen)
            if (gTraces[first].depth == gTraces[i].depth &&
                gTraces[first].kind == gTraces[i].kind &&
                gTraces[first].bytes == gTraces[i].bytes &&
                std::equal(gTraces[i].frames, gTraces[i].frames + gTraces[i].depth,
                           gTraces[first].frames)) {
                ++count;
                found = true;
                break;
            }
        if (!found) seen.emplace_back(i, 1);
    }
    for (auto& [first, count] : seen) {
        std::fprintf(stderr, "=== %d allocations, kind %d, %zu bytes\n", count, gTraces[first].kind,
                     gTraces[first].bytes);
        backtrace_symbols_fd(gTraces[first].frames, gTraces[first].depth, 2);
    }
}

void BM_SteadyFrameAllocations(benchmark::State& state) {
    // The lines are kept as a test's capture keeps them, with room made ready for the whole
    // playthrough's lines.
    engine::log::Capture quiet(kLogRoom);
    const bool tracing = std::getenv("GS_ALLOC_TRACE") != nullptr;
    if (tracing) {
        void* prime[2];
        backtrace(prime, 2);  // loads the unwinder before any frame is traced
    }
    Tally driving, arcade, arcadeCopying, testDrive;
    for (auto _ : state) {
        benchdemo::freshRun();
        engine::Engine e;
        benchdemo::startDemo(e);
        auto& director = e.service<DemoDirector>();
        // What the frame is part of, and for how many frames it has been so.
        enum class Kind { Other, Driving, ArcadeRun, TestDrive };
        auto kindNow = [&] {
            if (const auto* d = e.findComponent<DemoDriver>(); d && d->activity() == "driving")
                return Kind::Driving;
            if (const auto* gc = e.findComponent<LaneRun::LaneGameController>();
                gc && gc->activeCar() && !gc->isGameOver)
                return Kind::ArcadeRun;
            if (const auto* fd = e.findComponent<FreeDrive>();
                fd && !fd->paused() && !director.events().empty() &&
                director.events().back().kind == "drive-start")
                return Kind::TestDrive;
            return Kind::Other;
        };
        uint64_t loads = e.sceneLoads(), since = 0;
        Kind kind = kindNow();
        while (director.running() && e.time().realTime < 1800) {
            const uint64_t before = gAllocations.load(std::memory_order_relaxed);
            const uint64_t objectsBefore = e.objectsMade();
            gTracing = tracing && since >= kSettleFrames && kind != Kind::Other;
            gTraceKind = static_cast<int>(kind);
            const int tracesBefore = gTraceCount;
            e.frame(kDt);
            gTracing = false;
            const uint64_t made = gAllocations.load(std::memory_order_relaxed) - before;
            const bool copied = e.objectsMade() != objectsBefore;
            const Kind now = kindNow();
            if (e.sceneLoads() != loads || now != kind) {
                loads = e.sceneLoads();
                kind = now;
                since = 0;
                gTraceCount = tracesBefore;  // a frame that switched is not counted, so not traced
                continue;
            }
            if (++since <= kSettleFrames) continue;
            if (kind == Kind::Driving) driving.add(made);
            if (kind == Kind::ArcadeRun) (copied ? arcadeCopying : arcade).add(made);
            if (kind == Kind::TestDrive) testDrive.add(made);
        }
        if (!director.finished()) state.SkipWithError("the demo did not play through");
    }
    if (tracing) printTraces();
    driving.report(state, "campaign_driving");
    arcade.report(state, "arcade_run");
    arcadeCopying.report(state, "arcade_run_copying");
    testDrive.report(state, "test_drive");
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
