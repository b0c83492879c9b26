// The game's own scenes drawn at 1280x720 on the offscreen context (Mesa's software
// rasteriser with two threads unless LP_NUM_THREADS says otherwise), a whole frame each time:
// the game's frame, then the picture drawn and waited for.
// - the garage as it opens;
// - the second checkpoint level with the car driven along its route by the demo driver;
// - an arcade run in portrait, turned at every corner so it never ends;
// each with the 3-D pass at full size and at three quarters (scaled up);
// then the process's peak memory, the time to read every model file, and the time from nothing to
// the first picture: offscreen (set-up, context, shaders, first upload and frame) and, where a
// display exists, in the window (from the call to the first frame shown).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/window_mode.h"
#include "arcade/LaneGameController.h"
#include "demo/ArcadeTapper.h"
#include "demo/DemoDriver.h"
#include "demo/DriveLapper.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/model_asset.h"
#include "platform/render/render_settings.h"
#include "platform/store/prefs_store.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60;

app::GameSetup setupFor(const char* scene) {
    app::GameSetup s;
    s.buildList = std::string(GS_SOURCE_DIR) + "/scenes/build_list.json";
    s.sceneName = scene;
    s.openLinks = false;
    return s;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

void twoThreads() {
    // Mesa reads the thread count when the driver loads: two threads, as on a small phone.
    setenv("LP_NUM_THREADS", "2", 0);
}

OffscreenRenderer& shots() {
    twoThreads();
    static OffscreenRenderer r(1280, 720);
    return r;
}

// One scene played frame by frame; `setUp` runs once the scene is loaded, `beforeFrame`
// before every frame.
struct Play {
    const char* scene;
    void (*setUp)(Engine&) = nullptr;
    void (*beforeFrame)(Engine&) = nullptr;
    int warmUp = 60;  // frames before the timing starts: start-ups, first uploads, under way
};

void runScene(benchmark::State& state, const Play& play) {
    log::Sink quiet = log::setSink({});
    if (!shots().ok()) {
        state.SkipWithError(shots().error().c_str());
        log::setSink(quiet);
        return;
    }
    std::ostringstream err;
    {
        app::GameSession session(setupFor(play.scene), err);
        if (session.status() != 0) {
            state.SkipWithError(err.str().c_str());
            log::setSink(quiet);
            return;
        }
        Engine& e = session.engine();
        if (play.setUp) play.setUp(e);
        // The benchmark's argument: the 3-D pass's size in percent of the picture.
        e.service<RenderSettings>().renderScale = static_cast<float>(state.range(0)) / 100.f;
        auto step = [&] {
            if (play.beforeFrame) play.beforeFrame(e);
            shots().prepare(e);
            e.frame(kDt);
            shots().draw(e);
        };
        for (int i = 0; i < play.warmUp; ++i) step();
        const double cpu0 = processCpuSeconds();
        for (auto _ : state) step();
        state.SetItemsProcessed(state.iterations());  // items per second = frames per second
        // Every thread's time (the rasteriser's too) per frame: steadier than the wall clock
        // on a busy machine, and what a phone pays in battery.
        state.counters["cpu_ms"] =
            (processCpuSeconds() - cpu0) * 1000 / std::max<double>(1, state.iterations());
        state.counters["draws"] = shots().renderer().stats().drawCalls;
        state.counters["states"] = shots().renderer().stats().stateChanges;
        state.counters["uploads"] = shots().renderer().stats().bufferUploads;
        state.counters["states"] = shots().renderer().stats().stateChanges;
        state.counters["uploads"] = shots().renderer().stats().bufferUploads;
        state.counters["triangles"] = shots().renderer().stats().triangles;
    }
    DemoDriver::demoMode = false;
    LevelSelectionM2::LevelNo = 0;
    log::setSink(quiet);
}

void BM_GarageFrame(benchmark::State& state) {
    runScene(state, {"Garage"});
}

void BM_CampaignDrivingFrame(benchmark::State& state) {
    runScene(state, {"SampleScene", [](Engine&) {
                         // The second checkpoint level starts on the road; the scene's demo
                         // driver drives it.
                         PrefsStore::SetInt("SelectMode", 1);
                         PrefsStore::SetInt("ModeChange", 1);
                         LevelSelectionM2::LevelNo = 1;
                         DemoDriver::demoMode = true;
                     }});
}

ArcadeTapper tapper;

void BM_ArcadeRunFrame(benchmark::State& state) {
    runScene(state, {"CS_Road",
                     [](Engine& e) {
                         e.service<Device>().setOrientation(ScreenOrientation::Portrait);
                         tapper.reset(1 << 30);
                     },
                     [](Engine& e) {
                         if (auto* game = e.findComponent<LaneRun::LaneGameController>())
                             tapper.beforeFrame(e, *game, kDt);
                     },
                     // The car creeps for its first 3 s: start timing once it is at speed and
                     // past the first corners.
                     480});
    state.counters["turns"] = tapper.turns();  // corners taken by the end, warm-up included
}

BENCHMARK(BM_GarageFrame)
    ->Arg(100)
    ->Arg(75)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_CampaignDrivingFrame)
    ->Arg(100)
    ->Arg(75)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
DriveLapper lapper;

// The test drive: the own car lapping the plaza (the demo's driver), traffic on the ring.
void BM_TestDriveFrame(benchmark::State& state) {
    runScene(state, {"FreeDrive", [](Engine& e) { lapper.begin(e); },
                     [](Engine& e) { lapper.beforeFrame(e); }, 240});
}

BENCHMARK(BM_TestDriveFrame)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_ArcadeRunFrame)
    ->Arg(100)
    ->Arg(75)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

// Peak resident memory of the process after playing the three scenes above (reported, not
// timed); it runs before the start-up benchmarks, which make more contexts.
void BM_PeakMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = u.ru_maxrss / 1024.0;
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

// Every model the game's scenes name read from its file (vertex data, materials, pictures):
// what a scene switch costs at most in model loading.
void BM_AllModelsLoaded(benchmark::State& state) {
    std::vector<std::string> files;
    const std::filesystem::path root = std::filesystem::path(GS_SOURCE_DIR) / "assets";
    for (const auto& f : std::filesystem::recursive_directory_iterator(root / "models"))
        if (f.path().extension() == ".glb")
            files.push_back(std::filesystem::relative(f.path(), root).string());
    size_t vertices = 0;
    for (auto _ : state) {
        ModelLibrary::current().clear();
        vertices = 0;
        for (const std::string& f : files) {
            std::string error;
            const ModelPtr m = ModelLibrary::current().get(f, error);
            if (!m)
                state.SkipWithError(error.c_str());
            else
                for (const ModelNode& n : m->nodes) vertices += n.mesh ? n.mesh->vertexCount() : 0;
        }
    }
    ModelLibrary::current().clear();
    state.counters["models"] = static_cast<double>(files.size());
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_AllModelsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

// From nothing to the first picture of the boot screen, offscreen: the game's set-up, the
// context, the shaders, the first upload and frame.
void BM_OffscreenFirstFrame(benchmark::State& state) {
    log::Sink quiet = log::setSink({});
    twoThreads();
    std::ostringstream err;
    for (auto _ : state) {
        app::GameSession session(setupFor("Boot"), err);
        OffscreenRenderer r(1280, 720);
        r.prepare(session.engine());
        session.engine().frame(kDt);
        r.draw(session.engine());
        benchmark::DoNotOptimize(r.ok());
    }
    log::setSink(quiet);
}
BENCHMARK(BM_OffscreenFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same in the window, where a display exists: from the call that starts the game to its
// first frame shown.
void BM_WindowFirstFrame(benchmark::State& state) {
    log::Sink quiet = log::setSink({});
    twoThreads();
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        log::setSink(quiet);
        return;
    }
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        double setUp = 0;
        app::VisualOptions o;
        o.setup = setupFor("Boot");
        o.sound = false;
        o.maxFrames = 1;
        o.prepared = [&](Engine&) {
            setUp = std::chrono::duration<double>(Clock::now() - start).count();
        };
        WindowReport report;
        o.report = &report;
        std::ostringstream out, err;
        app::runGameWindow(o, out, err);
        state.SetIterationTime(setUp + report.secondsToFirstFrame);
    }
    log::setSink(quiet);
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
