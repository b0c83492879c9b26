// The test drive headless, with 0 to 128 traffic cars: the own car (controller, engine sound,
// drift scoring, dents) driven round the plaza by the demo's driver, the traffic cars on
// their route drivers, and the physics step, at 64 frames a second. No drawing.
//
// The scene's own cars serve as the models: each run takes them away and puts `count` copies
// on the ring instead, spread evenly along its two lanes (by length). Each run plays two minutes of
// game time and reports, beside the frame time:
//   us_per_car     the frame time over the number of traffic cars
//   longest_stuck  the longest time any traffic car took to get a metre on from where it
//                  was, game seconds
//   stuck_cars     how many cars took more than 10 s for a metre at some point
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/types.h"
#include "demo/DriveLapper.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/packages/traffic_route.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace {

constexpr double kDt = 1.0 / 64;
constexpr int kWarmUp = 240;        // start-ups, the engine start, under way
constexpr int kFrames = 64 * 120;   // two minutes of traffic
constexpr float kProgress = 1.f;    // m
constexpr double kStuckLimit = 10;  // s
constexpr int kLookEvery = 8;       // frames between looks at the cars' speeds

// A closed polyline's points on the ground (x, z) and its length.
struct Lane {
    std::vector<engine::Vec2> points;
    float length = 0;

    explicit Lane(const engine::SceneObject& route) {
        for (const auto& c : route.children()) points.push_back({c->position().x, c->position().z});
        for (size_t i = 0; i < points.size(); ++i)
            length += glm::distance(points[i], points[(i + 1) % points.size()]);
    }
    // The point `s` metres along the lane and the lane's heading there (degrees, 0 = +z).
    void at(float s, engine::Vec2& p, float& yaw) const {
        for (size_t i = 0;; i = (i + 1) % points.size()) {
            const engine::Vec2 a = points[i], b = points[(i + 1) % points.size()];
            const float l = glm::distance(a, b);
            if (s <= l || l <= 0) {
                p = a + (b - a) * (l > 0 ? s / l : 0.f);
                yaw = engine::math::atan2(b.x - a.x, b.y - a.y) * 57.29578f;
                return;
            }
            s -= l;
        }
    }
};

// Replaces the scene's traffic with `count` cars, copies of the scene's own.
std::vector<engine::SceneObject*> spreadTraffic(engine::Engine& e, int count) {
    engine::SceneObject& root = *e.findPath("Traffic");
    // The scene's cars by lane, in scene order.
    std::vector<engine::SceneObject*> models[2];
    std::vector<const engine::SceneObject*> routes;
    for (const auto& c : root.children()) {
        const engine::SceneObject* route = c->getComponent<TrafficRoute>()->route.get();
        auto it = std::find(routes.begin(), routes.end(), route);
        if (it == routes.end()) it = routes.insert(routes.end(), route);
        models[std::min<size_t>(it - routes.begin(), 1)].push_back(c.get());
    }
    std::vector<engine::SceneObject*> out;
    std::vector<Lane> lanes;
    float total = 0;
    for (size_t lane = 0; lane < 2 && lane < routes.size(); ++lane) {
        lanes.emplace_back(*routes[lane]);
        total += lanes.back().length;
    }
    int placed = 0;
    for (int lane = 0; lane < static_cast<int>(lanes.size()); ++lane) {
        const Lane& l = lanes[lane];
        // Shares by length, so both lanes are as full.
        const int n = lane + 1 == static_cast<int>(lanes.size())
                          ? count - placed
                          : static_cast<int>(std::lround(count * l.length / total));
        placed += n;
        const float y = models[lane].front()->position().y;
        for (int k = 0; k < n; ++k) {
            engine::Vec2 p;
            float yaw = 0;
            l.at(l.length * (static_cast<float>(k) + 0.5f * lane) / static_cast<float>(n), p, yaw);
            const engine::SceneObject& model = *models[lane][k % models[lane].size()];
            out.push_back(&e.instantiate(model, {p.x, y, p.y},
                                         engine::math::quatFromEuler({0, yaw, 0}), &root));
        }
    }
    for (auto& list : models)
        for (engine::SceneObject* c : list) e.destroy(*c);
    return out;
}

// The timed frames, apart so that an instruction count can be limited to them
// (valgrind --tool=callgrind --toggle-collect='*playTraffic*').
[[gnu::noinline]] void playTraffic(benchmark::State& state, engine::Engine& e, DriveLapper& lapper,
                                   const std::vector<engine::SceneObject*>& cars,
                                   std::vector<double>& longest) {
    // A car is stuck from where it stands until it has got a metre away from there.
    std::vector<engine::Vec3> from;
    for (const engine::SceneObject* c : cars) from.push_back(c->position());
    std::vector<double> since(cars.size(), 0);
    int frame = 0;
    for (auto _ : state) {
        lapper.beforeFrame(e);
        e.frame(kDt);
        if (++frame % kLookEvery) continue;
        for (size_t i = 0; i < cars.size(); ++i) {
            const engine::Vec3 p = cars[i]->position();
            if (glm::distance(p, from[i]) > kProgress) {
                from[i] = p;
                since[i] = 0;
            } else {
                since[i] += kDt * kLookEvery;
                longest[i] = std::max(longest[i], since[i]);
            }
        }
    }
}

void BM_TestDriveHeadlessFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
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
    const std::vector<engine::SceneObject*> cars = spreadTraffic(e, count);
    DriveLapper lapper;
    lapper.begin(e);
    for (int i = 0; i < kWarmUp; ++i) {
        lapper.beforeFrame(e);
        e.frame(kDt);
    }
    std::vector<double> longest(cars.size(), 0);
    playTraffic(state, e, lapper, cars, longest);
    state.SetItemsProcessed(state.iterations());
    const double worst = cars.empty() ? 0 : *std::max_element(longest.begin(), longest.end());
    state.counters["longest_stuck"] = worst;
    state.counters["stuck_cars"] = static_cast<double>(
        std::count_if(longest.begin(), longest.end(), [](double s) { return s > kStuckLimit; }));
    if (count > 0)
        state.counters["us_per_car"] = benchmark::Counter(
            static_cast<double>(count),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    engine::log::setSink(quiet);
}

}  // namespace

// GS_BENCH_FRAMES=N plays N frames a run instead of two minutes' worth (for a short
// instruction count under valgrind).
int main(int argc, char** argv) {
    const char* frames = std::getenv("GS_BENCH_FRAMES");
    benchmark::RegisterBenchmark("BM_TestDriveHeadlessFrame", BM_TestDriveHeadlessFrame)
        ->ArgName("cars")
        ->Arg(0)
        ->Arg(8)
        ->Arg(32)
        ->Arg(64)
        ->Arg(128)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(frames ? std::max(1, std::atoi(frames)) : kFrames);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
