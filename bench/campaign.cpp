// The campaign scene: loading it, one headless frame of each level while the demo driver
// drives (physics included), and the demo's whole run through the five story levels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/types.h"
#include "bench/demo_run.h"
#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

// Under callgrind (--collect-atstart=no) only the timed frames of BM_DrivingFrame are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GS_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define GS_COLLECT() ((void)0)
#endif

namespace {

constexpr double kDt = 1.0 / 64;

void freshRun(int mode, int level) {
    app::registerAllTypes(engine::Session::current().types());
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::PrefsStore::SetInt("SelectMode", mode);
    engine::PrefsStore::SetInt("ModeChange", 1);
    Garage::_index = 0;
    LevelSelection::LevelNo = mode == 0 ? level : 0;
    LevelSelectionM2::LevelNo = mode == 1 ? level : 0;
    AdService::reset();
    benchdemo::startingDrivingSettings();
    DemoDriver::demoMode = true;
}

void useCampaignBuildList(engine::Engine& e) {
    auto stub = [](engine::Engine&, std::string&) { return true; };
    e.setBuildList({{"Garage", stub},
                    {"SampleScene", engine::sceneFileSource(std::filesystem::path(GS_SOURCE_DIR) /
                                                            "scenes/sample_scene.json")},
                    {"Loading 1", stub}});
}

DemoDriver* demoOf(engine::Engine& e) {
    engine::SceneObject* o = e.findPath("Demo");
    return o ? o->getComponent<DemoDriver>() : nullptr;
}

// Read, parse, check and build the scene, with the creation steps of its shown objects.
void BM_LoadSampleScene(benchmark::State& state) {
    engine::log::Capture quiet;
    freshRun(0, 0);
    engine::Engine e;
    useCampaignBuildList(e);
    for (auto _ : state) {
        if (!e.loadSceneNow("SampleScene")) state.SkipWithError("SampleScene did not load");
    }
    size_t objects = 0;
    e.forEachObject([&](engine::SceneObject&) { ++objects; });
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadSampleScene)->Unit(benchmark::kMillisecond);

// One frame of a level while its vehicle is being driven: the driver, the controller, the
// campaign's per-frame check, physics steps with the wheels, animation and the interface.
// Arg: level index, mode-1 levels 0..4 then mode-2 levels 0..2 as 5..7.
void BM_DrivingFrame(benchmark::State& state) {
    engine::log::Capture quiet;
    const int arg = static_cast<int>(state.range(0));
    const int mode = arg < 5 ? 0 : 1;
    const int level = arg < 5 ? arg : arg - 5;
    engine::Engine e;
    useCampaignBuildList(e);
    auto start = [&] {
        freshRun(mode, level);
        e.loadSceneNow("SampleScene");
        // Through the intro and any walk, into the drive, and up to speed.
        for (int i = 0; i < 64 * 60 && !(demoOf(e) && demoOf(e)->activity() == "driving"); ++i)
            e.frame(kDt);
        e.runFor(2, kDt);
    };
    start();
    uint64_t frames = 0, steps = 0;
    GS_COLLECT();  // on
    for (auto _ : state) {
        const uint64_t before = e.time().physicsStepCount;
        e.frame(kDt);
        steps += e.time().physicsStepCount - before;
        ++frames;
        if (demoOf(e)->activity() != "driving") {  // the finish: start the level again
            state.PauseTiming();
            GS_COLLECT();  // off
            start();
            GS_COLLECT();  // on
            state.ResumeTiming();
        }
    }
    GS_COLLECT();  // off
    state.counters["physics_steps_per_frame"] =
        frames ? static_cast<double>(steps) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_DrivingFrame)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// GS_DRIVING_FRAMES=n adds the same frames with exactly n timed frames a level, so that two
// builds run the same stretch of each level (instruction counts under callgrind).
const bool kFixedFrames = [] {
    const char* n = std::getenv("GS_DRIVING_FRAMES");
    if (n && std::atoi(n) > 0)
        benchmark::RegisterBenchmark("BM_DrivingFrameFixed", BM_DrivingFrame)
            ->DenseRange(0, 7)
            ->Iterations(std::atoi(n))
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

// The demo plays the five story levels from index 0 to "Loading 1"; sim_seconds is a rate:
// simulated seconds per second of wall time.
void BM_DemoPlaythroughStoryLevels(benchmark::State& state) {
    engine::log::Capture quiet;
    double simulated = 0;
    for (auto _ : state) {
        freshRun(0, 0);
        engine::Engine e;
        useCampaignBuildList(e);
        e.loadSceneNow("SampleScene");
        const double t0 = e.time().time;
        while (e.sceneName() == "SampleScene" && e.time().time - t0 < 600) e.frame(kDt);
        if (e.sceneName() != "Loading 1") state.SkipWithError("the demo did not reach Loading 1");
        simulated += e.time().time - t0;
    }
    state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_seconds_per_run"] =
        benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DemoPlaythroughStoryLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
