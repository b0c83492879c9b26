// One headless frame of the test-drive scene: the own car (controller, engine sound, drift
// scoring, dents) driven round the plaza by the demo's driver, 8 traffic cars on their
// route drivers, and the physics step, at 64 frames a second. No drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/types.h"
#include "demo/DriveLapper.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace {

constexpr double kDt = 1.0 / 64;

void BM_TestDriveHeadlessFrame(benchmark::State& state) {
    engine::log::Sink quiet = engine::log::setSink({});
    app::registerAllTypes(engine::Session::current().types());
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::Session::current().seedRandom(3);
    engine::Engine e;
    e.setBuildList({{"FreeDrive", engine::sceneFileSource(std::string(GS_SOURCE_DIR) +
                                                          "/scenes/free_drive.json")}});
    if (!e.loadSceneNow("FreeDrive")) {
        state.SkipWithError("the test-drive scene did not load");
        engine::log::setSink(quiet);
        return;
    }
    DriveLapper lapper;
    lapper.begin(e);
    for (int i = 0; i < 240; ++i) {  // start-ups, the engine start, under way
        lapper.beforeFrame(e);
        e.frame(kDt);
    }
    for (auto _ : state) {
        lapper.beforeFrame(e);
        e.frame(kDt);
    }
    state.SetItemsProcessed(state.iterations());
    engine::log::setSink(quiet);
}

}  // namespace

BENCHMARK(BM_TestDriveHeadlessFrame)->Unit(benchmark::kMicrosecond)->MinTime(3);

BENCHMARK_MAIN();
