// Costs of the arcade mode: building one road section, a long headless run with the car
// turning every second, whose live object count must stay bounded, and the shipped road scene
// played headless at its shipped settings and at its fields' limits, in ns per live object.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/game_session.h"
#include "arcade/LaneBlock.h"
#include "arcade/LaneGameController.h"
#include "arcade/LanePlayer.h"
#include "arcade/LaneRandomizeTransform.h"
#include "arcade/LaneRemoveAfterDistance.h"
#include "arcade/arcade_types.h"
#include "demo/ArcadeTapper.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_types.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"

using namespace engine;
using namespace LaneRun;

namespace {

void registerAll() {
    auto& reg = engine::Session::current().types();
    registerAudioTypes(reg);
    registerAnimTypes(reg);
    registerUiTypes(reg);
    registerRenderTypes(reg);
    registerPhysicsTypes(reg);
    registerArcadeTypes(reg);
}

SceneObject& meshObject(Engine& e, const char* name, SceneObject* parent, Vec3 size) {
    SceneObject& o = e.createObject(name, parent);
    o.addComponent<MeshHolder>().mesh = primitives::box(size);
    o.addComponent<MeshRenderer>().materials.push_back(std::make_shared<Material>());
    return o;
}

// A gameplay scene like the shipped one: road pieces, pick-ups with trigger volumes and
// details that remove themselves behind the camera, a car with a kinematic body, a camera,
// ground, score text and level-up message.
LaneGameController* buildRun(Engine& e, float runLength) {
    LaneGameController* gc = nullptr;
    e.buildScene("Road1", [&](Engine& en) {
        SceneObject& control = en.createObject("GameController");
        control.setTag("GameController");
        control.addComponent<AudioSource>().playOnStart = false;

        SceneObject& templates = en.createObject("Templates");
        templates.setActive(false);
        SceneObject& straight = meshObject(en, "Straight", &templates, {1, 0.1f, 1});
        straight.addComponent<LaneRemoveAfterDistance>();
        SceneObject& turn = meshObject(en, "Turn", &templates, {1, 0.1f, 1});
        turn.addComponent<LaneRemoveAfterDistance>();
        SceneObject& coin = meshObject(en, "Coin", &templates, {0.3f, 0.3f, 0.3f});
        coin.addComponent<BoxCollider>().isTrigger = true;
        auto& block = coin.addComponent<LaneBlock>();
        block.touchFunctions = {Types::TouchFunction{}};
        block.removeAfterTouches = 1;
        block.soundHit = AudioClip::named("coin", 0.2f);
        coin.addComponent<LaneRemoveAfterDistance>();
        SceneObject& tree = meshObject(en, "Tree", &templates, {0.8f, 2, 0.8f});
        tree.addComponent<LaneRandomizeTransform>().colorList = {Color(0.2f, 0.6f, 0.2f),
                                                                 Color(0.5f, 0.4f, 0.1f)};
        tree.addComponent<LaneRemoveAfterDistance>();

        SceneObject& road0 = meshObject(en, "Road0", nullptr, {1, 0.1f, 1});
        SceneObject& car = en.createObject("Car");
        car.setTag("Player");
        car.addComponent<RigidBody>().isKinematic = true;
        car.addComponent<BoxCollider>().size = {0.6f, 0.5f, 1};
        auto& player = car.addComponent<LanePlayer>();
        player.wheels = {en.createObject("WheelL", &car).ref(),
                         en.createObject("WheelR", &car).ref()};
        SceneObject& opening = en.createObject("OpeningCam", &car);
        SceneObject& running = en.createObject("RunningCam", &car);
        running.setActive(false);
        player.camss = {opening.ref(), running.ref()};

        SceneObject& camera = en.createObject("CameraRig");
        camera.setTag("MainCamera");
        camera.setPosition({0, 10, -6});
        SceneObject& ground = meshObject(en, "Ground", nullptr, {40, 0.01f, 40});
        ground.setPosition({0, -0.1f, 0});
        SceneObject& score = en.createObject("Score");
        score.addComponent<TextLabel>();
        SceneObject& message = en.createObject("Message");
        en.createObject("Text", &en.createObject("Base", &message)).addComponent<TextLabel>();

        gc = &control.addComponent<LaneGameController>();
        gc->adsspanel = en.createObject("AdsPanel").ref();
        gc->adsspanel->setActive(false);
        gc->pausebtn = en.createObject("PauseButton").ref();
        gc->playerObjects = {car.ref()};
        gc->groundObject = ground.ref();
        gc->groundDetails = {tree.ref()};
        gc->nextRoadSection = road0.ref();
        gc->roadStraight = straight.ref();
        gc->roadTurn = turn.ref();
        gc->defaultRoadSize = 1;
        gc->roadSectionLength = {runLength, runLength};
        gc->itemDrops = {{coin.ref(), 1}};
        gc->scoreText = score.ref();
        gc->messageObject = message.ref();
        gc->levelUpMessages = {"FASTER!", "GREAT!", "KEEP GOING!"};
        gc->soundLevelUp = AudioClip::named("levelup", 1);
    });
    return gc;
}

void quietSetup() {
    registerAll();
    PrefsStore::use(std::make_shared<MemoryStore>());
    engine::Session::current().seedRandom(1234);
    log::setSink({});
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// One section per call, alternating a turn and a run of 0 to 5 straight pieces with their
// items and details (the shipped range). The scene is rebuilt every 512 sections, untimed.
void BM_CreateSection(benchmark::State& state) {
    quietSetup();
    Engine e;
    LaneGameController* gc = buildRun(e, 0);
    gc->roadSectionLength = {0, 5};
    gc->defaultRoadSize = 2;
    e.frame(1.0 / 64);
    int n = 0;
    for (auto _ : state) {
        gc->createSection(1);
        if (++n % 512 == 0) {
            state.PauseTiming();
            gc = buildRun(e, 0);
            gc->roadSectionLength = {0, 5};
            gc->defaultRoadSize = 2;
            e.frame(1.0 / 64);
            state.ResumeTiming();
        }
    }
    log::setSink(log::stderrSink());
}
BENCHMARK(BM_CreateSection)->Unit(benchmark::kMicrosecond);

// 100,000 frames of 1/64 s with a turn press every second of game time. Runs of three pieces
// of one unit make the road zig-zag like the car (4 units per heading), so the road keeps being
// built and removed behind the camera; the car picks up what lies on its line. The frame cost
// is CPU time spent in frames only; the live object count is taken after every frame.
// Second argument 1: the shipped speed-ups (+0.1 every 500 points). A car that never dies
// then speeds up without end, its turns snap to ever longer frames, it drifts off the road's
// line and the road stops once it is more than 20 units away (sections_last_10pct shows it).
// 0: no speed-ups, so the car stays on the road's line and the road is built to the end.
void BM_HeadlessRun(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const bool speedUps = state.range(1) != 0;
    for (auto _ : state) {
        quietSetup();
        Engine e;
        LaneGameController* gc = buildRun(e, 3);
        Input& input = e.service<Input>();
        SceneObject* car = gc->playerObjects[0].get();
        car->getComponent<LanePlayer>()->speed = 4;
        if (!speedUps) gc->levelUpSpeedIncrease = 0;

        double cpu = 0;
        size_t maxLive = 0, maxFirstTenth = 0, maxLastTenth = 0;
        long nextTurn = 1;
        long builtLastTenth = 0;
        const SceneObject* lastPiece = gc->nextRoadSection.get();
        for (int f = 0; f < frames; ++f) {
            const bool turn = e.time().time >= static_cast<double>(nextTurn);
            if (turn) {
                input.press(Key::Return);
                ++nextTurn;
            }
            const double t0 = cpuSeconds();
            e.frame(1.0 / 64);
            cpu += cpuSeconds() - t0;
            if (turn) input.release(Key::Return);
            const size_t live = e.liveObjectCount();
            maxLive = std::max(maxLive, live);
            if (f < frames / 10) maxFirstTenth = std::max(maxFirstTenth, live);
            if (f >= frames - frames / 10) {
                maxLastTenth = std::max(maxLastTenth, live);
                builtLastTenth += gc->nextRoadSection.get() != lastPiece;
            }
            lastPiece = gc->nextRoadSection.get();
        }
        state.SetIterationTime(cpu);
        state.counters["frames_per_cpu_s"] = frames / cpu;
        state.counters["max_live_objects"] = static_cast<double>(maxLive);
        state.counters["max_live_first_10pct"] = static_cast<double>(maxFirstTenth);
        state.counters["max_live_last_10pct"] = static_cast<double>(maxLastTenth);
        state.counters["sections_last_10pct"] = static_cast<double>(builtLastTenth);
        state.counters["score"] = gc->score;
        state.counters["time_scale"] = e.timeScale();
        state.counters["car_alive"] = car == gc->activeCar() ? 1 : 0;
    }
    log::setSink(log::stderrSink());
}
BENCHMARK(BM_HeadlessRun)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One timed frame of BM_ShippedRoad, apart so that an instruction count can be taken of it
// alone (valgrind --tool=callgrind --toggle-collect='*timedRoadFrame*').
[[gnu::noinline]] void timedRoadFrame(Engine& e, double dt) {
    e.frame(dt);
}

// The shipped road scene, headless, with the car turned at every corner by the demo's tapper
// (so the run never ends), built with `precreateRoads` sections of straight runs of
// [min, max] pieces: arguments (20, 1, 5) are the shipped settings, (200, 45, 50) the fields'
// limits (the scene-file budget). Timing starts once the car is at speed; the frame cost is the
// CPU time of the engine's frames alone (the tapper's between frames is tapper_ns), divided by
// the live objects for ns_per_object.
void BM_ShippedRoad(benchmark::State& state) {
    constexpr double kDt = 1.0 / 60;
    log::Sink quiet = log::setSink({});
    app::GameSetup setup;
    setup.buildList = std::string(GS_SOURCE_DIR) + "/scenes/build_list.json";
    setup.sceneName = "CS_Road";
    setup.openLinks = false;
    std::ostringstream err;
    app::GameSession session(setup, err);
    if (session.status() != 0) {
        state.SkipWithError(err.str().c_str());
        log::setSink(quiet);
        return;
    }
    Engine& e = session.engine();
    auto* gc = e.findComponent<LaneGameController>();
    if (!gc) {
        state.SkipWithError("no LaneGameController in CS_Road");
        log::setSink(quiet);
        return;
    }
    gc->precreateRoads = static_cast<int>(state.range(0));
    gc->roadSectionLength = {static_cast<float>(state.range(1)),
                             static_cast<float>(state.range(2))};
    ArcadeTapper tapper;
    tapper.reset(1 << 30);
    double tapperCpu = 0, frameCpu = 0, liveSum = 0;
    auto step = [&](bool timed) {
        const double t0 = cpuSeconds();
        tapper.beforeFrame(e, *gc, kDt);
        const double t1 = cpuSeconds();
        if (timed)
            timedRoadFrame(e, kDt);
        else
            e.frame(kDt);
        const double t2 = cpuSeconds();
        if (!timed) return;
        tapperCpu += t1 - t0;
        frameCpu += t2 - t1;
        liveSum += static_cast<double>(e.liveObjectCount());
    };
    // The car creeps for its first 3 s: start timing once it is at speed, past the first corners.
    for (int i = 0; i < 480; ++i) step(false);
    size_t frames = 0;
    for (auto _ : state) {
        step(true);
        ++frames;
    }
    const double n = static_cast<double>(std::max<size_t>(frames, 1));
    state.counters["frame_us"] = frameCpu / n * 1e6;
    state.counters["live_objects"] = liveSum / n;
    state.counters["ns_per_object"] = frameCpu * 1e9 / std::max(liveSum, 1.0);
    state.counters["tapper_ns"] = tapperCpu / n * 1e9;
    state.counters["turns"] = tapper.turns();
    state.counters["car_alive"] = gc->activeCar() ? 1 : 0;
    log::setSink(quiet);
}
BENCHMARK(BM_ShippedRoad)
    ->Args({20, 1, 5})
    ->Args({200, 45, 50})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
