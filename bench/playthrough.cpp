// The game played by its demo: loading each scene of the build list, the story levels played
// from the boot screen to "Loading 1", and the whole playthrough to the arcade and back.
// sim_seconds is a rate: seconds of game time per second of wall time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/types.h"
#include "demo/DemoDirector.h"
#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/scene/build_list.h"
#include "platform/store/prefs_store.h"

namespace {

constexpr double kDt = 1.0 / 64;

std::vector<engine::BuildEntry> gameBuildList() {
    std::string error;
    auto list = engine::readBuildList(
        std::filesystem::path(GS_SOURCE_DIR) / "scenes/build_list.json", error);
    if (list.empty()) engine::log::error(error);
    return list;
}

void freshRun() {
    app::registerAllTypes();
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::PrefsStore::SetInt("TotalCash", 1500);
    Garage::_index = 0;
    LevelSelection::LevelNo = 0;
    LevelSelectionM2::LevelNo = 0;
    AdService::reset();
    VehiclePhysics::reset();
    DemoDriver::reset();
    engine::seedRandom(0);
}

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
        e.service<engine::Device>().setOpenerEnabled(false);
        e.setBuildList(gameBuildList());
        e.loadSceneNow("Boot");
        auto& director = e.service<DemoDirector>();
        DemoDirector::Plan plan;
        plan.lastStage = lastStage;
        plan.followOrientation = true;
        director.start(plan);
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
