// The game played by its demo: loading each scene of the build list, the story levels played
// from the boot screen to "Loading 1", and the whole playthrough to the arcade and back.
// sim_seconds is a rate: seconds of game time per second of wall time.
#include <benchmark/benchmark.h>

#include "bench/demo_run.h"
#include "demo/DemoDirector.h"
#include "platform/core/device.h"

namespace {

constexpr double kDt = 1.0 / 64;

using benchdemo::freshRun;
using benchdemo::gameBuildList;

// Read, parse, check and build one scene of the build list, with the creation steps of its
// shown objects. Arg: build index.
void BM_LoadBuildListScene(benchmark::State& state) {
    engine::log::Capture quiet;
    freshRun();
    engine::Engine e;
    e.service<engine::Device>().setOpenerEnabled(false);
    e.setBuildList(gameBuildList());
    const auto index = static_cast<size_t>(state.range(0));
    if (index >= e.buildList().size()) return state.SkipWithError("no such build index");
    const std::string name = e.buildList()[index].name;
    state.SetLabel(name);
    for (auto _ : state)
        if (!e.loadSceneNow(name)) state.SkipWithError("the scene did not load");
    size_t objects = 0;
    e.forEachObject([&](engine::SceneObject&) { ++objects; });
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadBuildListScene)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// One demo run from the boot screen, as far as `lastStage`.
void playDemo(benchmark::State& state, DemoDirector::Stage lastStage) {
    engine::log::Capture quiet;
    double simulated = 0;
    for (auto _ : state) {
        freshRun();
        engine::Engine e;
        DemoDirector::Plan plan;
        plan.lastStage = lastStage;
        benchdemo::startDemo(e, plan);
        auto& director = e.service<DemoDirector>();
        while (director.running() && e.time().realTime < 1800) e.frame(kDt);
        if (!director.finished()) state.SkipWithError("the demo did not play through");
        simulated += e.time().time;
    }
    state.counters["sim_seconds"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_seconds_per_run"] =
        benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}

// Boot, garage, main menu and the five story levels to "Loading 1".
void BM_DemoStoryLevels(benchmark::State& state) {
    playDemo(state, DemoDirector::Stage::Story);
}
BENCHMARK(BM_DemoStoryLevels)->Unit(benchmark::kMillisecond);

// The whole game: story, checkpoint levels and an arcade run, back to the garage.
void BM_DemoWholeGame(benchmark::State& state) {
    playDemo(state, DemoDirector::Stage::Arcade);
}
BENCHMARK(BM_DemoWholeGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
