// Costs of the frame driver: per-frame steps, routine resumption, messages by name.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry_builder.h"

using namespace engine;

namespace {

struct Spinner : Component {
    float angle = 0;
    void onFrame() override { angle += 0.5f; }
    void Bump(int v) { angle += static_cast<float>(v); }
};

struct Waiter : Component {
    long resumed = 0;
    Routine Loop(double period) {
        for (;;) {
            co_await WaitSeconds{period};
            ++resumed;
        }
    }
};

void registerBenchTypes() {
    registerType<Spinner>(engine::Session::current().types(), "Spinner").op("Bump", &Spinner::Bump);
    registerType<Waiter>(engine::Session::current().types(), "Waiter");
}

// The engine's update phase over 1,000 objects with one per-frame component each.
void BM_FrameOf1000Steppers(benchmark::State& state) {
    registerBenchTypes();
    Engine e;
    e.buildScene("Bench", [](Engine& en) {
        for (int i = 0; i < 1000; ++i)
            en.createObject("O" + std::to_string(i)).addComponent<Spinner>();
    });
    e.frame(1.0 / 64);
    for (auto _ : state) e.frame(1.0 / 1024);  // short frames: no physics step in most
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Steppers);

// The same virtual calls on the same component objects in a plain loop: the floor the frame
// driver is measured against (the difference is the driver's own cost).
void BM_PlainLoopOf1000VirtualCalls(benchmark::State& state) {
    registerBenchTypes();
    Engine e;
    e.buildScene("Bench", [](Engine& en) {
        for (int i = 0; i < 1000; ++i)
            en.createObject("O" + std::to_string(i)).addComponent<Spinner>();
    });
    std::vector<Component*> list;
    e.forEachObject([&](SceneObject& o) { list.push_back(o.components().front().get()); });
    for (auto _ : state) {
        for (Component* c : list) c->onFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainLoopOf1000VirtualCalls);

// Resuming routines: N routines wait with staggered periods; each frame resumes about 64 of
// them. The cost per resumed routine should not grow with N.
void BM_ResumeWithManyWaiting(benchmark::State& state) {
    registerBenchTypes();
    const int waiting = static_cast<int>(state.range(0));
    Engine e;
    std::vector<Waiter*> ws;
    e.buildScene("Bench", [&](Engine& en) {
        auto& o = en.createObject("W");
        for (int i = 0; i < waiting; ++i) ws.push_back(&o.addComponent<Waiter>());
    });
    e.frame(1.0 / 64);
    const double frame = 1.0 / 64;
    // Periods spread so that about 64 routines fall due per frame.
    const double period = frame * waiting / 64.0;
    for (int i = 0; i < waiting; ++i)
        ws[i]->startRoutine(ws[i]->Loop(period * (1.0 + 0.001 * (i % 97))));
    e.runFor(period * 1.2, frame);  // every routine has resumed at least once
    long before = 0;
    for (auto* w : ws) before += w->resumed;
    for (auto _ : state) e.frame(frame);
    long after = 0;
    for (auto* w : ws) after += w->resumed;
    state.SetItemsProcessed(after - before);  // items = resumed routines
    state.counters["resumed_per_frame"] = benchmark::Counter(
        static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ResumeWithManyWaiting)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_MessageByName(benchmark::State& state) {
    registerBenchTypes();
    Engine e;
    SceneObject* o = nullptr;
    e.buildScene("Bench", [&](Engine& en) {
        o = &en.createObject("Target");
        o->addComponent<Spinner>();
    });
    const Arg one(1);
    for (auto _ : state) e.sendMessage(*o, "Bump", one);
}
BENCHMARK(BM_MessageByName);

void BM_DirectCall(benchmark::State& state) {
    Spinner s;
    for (auto _ : state) {
        s.Bump(1);
        benchmark::DoNotOptimize(s.angle);
    }
}
BENCHMARK(BM_DirectCall);

}  // namespace

BENCHMARK_MAIN();
