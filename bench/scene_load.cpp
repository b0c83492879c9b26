// Loading a scene file of 2,000 objects: read, parse, check, build and run creation steps.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/types.h"
#include "platform/core/engine.h"
#include "platform/core/registry_builder.h"
#include "platform/scene/scene_loader.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct BenchProbe : engine::Component {
    int count = 0;
    float speed = 1;
    std::string label;
    engine::Vec3 offset{0, 0, 0};
    engine::Ref<engine::SceneObject> target;
};

// 200 roots with 9 children each; every object has a transform, a probe whose reference
// points at its parent or the previous root, and every child a text label.
fs::path writeScene() {
    engine::registerType<BenchProbe>(engine::Session::current().types(), "BenchProbe")
        .field("count", &BenchProbe::count)
        .field("speed", &BenchProbe::speed)
        .field("label", &BenchProbe::label)
        .field("offset", &BenchProbe::offset)
        .field("target", &BenchProbe::target);
    json objects = json::array();
    for (int r = 0; r < 200; ++r) {
        const std::string root = "Root" + std::to_string(r);
        json children = json::array();
        for (int c = 0; c < 9; ++c) {
            children.push_back({{"name", "Child" + std::to_string(c)},
                                {"position", {c, 0.5, -c}},
                                {"rotation", {0, c * 10, 0}},
                                {"components",
                                 {{{"type", "BenchProbe"},
                                   {"fields",
                                    {{"count", c},
                                     {"speed", 0.5},
                                     {"label", "child"},
                                     {"offset", {1, 2, 3}},
                                     {"target", root}}}},
                                  {{"type", "TextLabel"},
                                   {"fields", {{"text", "Label " + std::to_string(c)}}}}}}});
        }
        objects.push_back(
            {{"name", root},
             {"position", {r, 0, 0}},
             {"components",
              {{{"type", "BenchProbe"},
                {"fields", {{"target", r ? "Root" + std::to_string(r - 1) : root}}}}}},
             {"children", std::move(children)}});
    }
    json doc = {{"format", 1}, {"name", "Bench"}, {"objects", std::move(objects)}};
    const fs::path file =
        fs::temp_directory_path() / ("gs_bench_scene_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << doc.dump(1);
    return file;
}

void BM_LoadSceneFile2000(benchmark::State& state) {
    app::registerAllTypes(engine::Session::current().types());
    const fs::path file = writeScene();
    engine::Engine engine;
    std::string error;
    for (auto _ : state) {
        if (!engine::loadSceneFile(engine, file, error)) state.SkipWithError(error.c_str());
    }
    state.counters["objects"] = static_cast<double>(engine.liveObjectCount());
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove(file);
}
BENCHMARK(BM_LoadSceneFile2000)->Unit(benchmark::kMillisecond);

// The share of the total spent reading and parsing the JSON text.
void BM_ParseSceneText2000(benchmark::State& state) {
    app::registerAllTypes(engine::Session::current().types());
    const fs::path file = writeScene();
    std::string error;
    for (auto _ : state) {
        auto doc = engine::readSceneFile(file, error);
        benchmark::DoNotOptimize(doc);
    }
    fs::remove(file);
}
BENCHMARK(BM_ParseSceneText2000)->Unit(benchmark::kMillisecond);

// The checking pass alone, on a parsed document.
void BM_CheckScene2000(benchmark::State& state) {
    app::registerAllTypes(engine::Session::current().types());
    const fs::path file = writeScene();
    std::string error;
    auto doc = engine::readSceneFile(file, error);
    engine::Engine engine;
    for (auto _ : state) {
        if (!engine::validateScene(engine, *doc, error)) state.SkipWithError(error.c_str());
    }
    fs::remove(file);
}
BENCHMARK(BM_CheckScene2000)->Unit(benchmark::kMillisecond);

// Loading into an engine with no scene yet (the first load of a run): clearing the previous
// copy is left out, it is the engine's work.
void BM_LoadSceneFileFresh2000(benchmark::State& state) {
    app::registerAllTypes(engine::Session::current().types());
    const fs::path file = writeScene();
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        state.ResumeTiming();
        if (!engine::loadSceneFile(*engine, file, error)) state.SkipWithError(error.c_str());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    fs::remove(file);
}
BENCHMARK(BM_LoadSceneFileFresh2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
