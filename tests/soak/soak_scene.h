// The soak scene: an endless road laid in front of a moving runner, as in the arcade game.
//
// Every frame the spawner copies a road-piece template (a root with a coin and a lamp below
// it) ahead of the runner. Each copy starts routines (an endless bob, a short settle that
// waits for a physics step, a coin that waits until the runner passes and then hides and
// removes itself later), keeps a delayed call pending at all times (a flash that toggles the
// lamp, whose own routine stops on hide and starts again on show), and goes either after a
// random time (a delayed call) or once the runner is a set distance past it; on removal it
// sends the spawner a message. So the scene is always copying and removing objects, and
// starting, stopping and finishing routines and delayed calls.
//
// runSoak() plays it headless at a fixed frame time and samples, once per simulated second,
// the live objects, pending routines, pending delayed calls, the process's resident memory
// and the heap bytes in use (resident memory also moves with the allocator's page use; the
// heap figure shows whether anything is really held). tenths() condenses the samples to the
// maxima of each tenth of the run and growthFound() names every figure whose last tenth
// exceeds its first beyond noise.
// Used by tests/soak (30 simulated minutes) and bench/soak.cpp (an hour, or as asked).
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry_builder.h"

namespace soak {

using engine::Component;
using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using engine::Vec3;

// Shared state of one run (not part of the scene).
struct World {
    explicit World(uint64_t seed) : random(seed) {}
    engine::SeededRandom random;
    uint64_t spawned = 0, removed = 0, coins = 0, flashes = 0, lampShows = 0;
};

struct Runner : Component {
    float speed = 20;  // m/s along +x
    void onFrame() override {
        object().translate(Vec3(speed * deltaTime(), 0, 0), engine::Space::World);
    }
};

struct Spawner : Component {
    Ref<SceneObject> piece;  // the template
    Ref<SceneObject> runner;
    int perFrame = 2;
    float ahead = 60;   // copies appear this far in front of the runner
    float behind = 10;  // distance-removed pieces go this far behind it
    World* world = nullptr;

    void onFrame() override;
    void PieceGone() { ++world->removed; }
};

inline World* worldOf(const Ref<SceneObject>& spawner) {
    Spawner* s = spawner ? spawner->getComponent<Spawner>() : nullptr;
    return s ? s->world : nullptr;
}

struct Lamp : Component {
    Ref<SceneObject> spawner;
    int blinks = 0;
    void onShow() override {
        if (World* w = worldOf(spawner)) ++w->lampShows;
        startRoutine(Blink());  // stopped for good by the next hide
    }
    Routine Blink() {
        for (;;) {
            co_await engine::WaitSeconds{0.1};
            ++blinks;
        }
    }
};

struct Coin : Component {
    Ref<SceneObject> runner;
    Ref<SceneObject> spawner;
    void onStart() override { startRoutine(WaitForRunner()); }
    Routine WaitForRunner() {
        co_await engine::WaitUntil{
            [this] { return runner && runner->position().x >= object().position().x; }};
        if (World* w = worldOf(spawner)) ++w->coins;
        // Picked up: hidden at once (which ends this routine), removed a little later.
        engine().destroy(object(), 0.5);
        object().setActive(false);
    }
};

struct Piece : Component {
    Ref<SceneObject> spawner;  // outside the template: kept by copies
    Ref<SceneObject> lamp;     // inside: points at the copy's own lamp
    float lifetime = 2;
    bool byTime = false;

    void onStart() override {
        startRoutine(Bob());
        startRoutine(Settle());
        invoke("Flash", 0.3);
        if (byTime) invoke("Expire", lifetime);
    }
    void onFrame() override {
        if (byTime || object().removalPending()) return;
        Spawner* s = spawner ? spawner->getComponent<Spawner>() : nullptr;
        if (s && s->runner && object().position().x < s->runner->position().x - s->behind)
            engine().destroy(object());
    }
    void onRemove() override {
        if (SceneObject* s = spawner.get()) engine().sendMessage(*s, "PieceGone");
    }
    void Flash() {
        if (World* w = worldOf(spawner)) ++w->flashes;
        if (SceneObject* l = lamp.get()) l->setActive(!l->activeSelf());
        invoke("Flash", 0.3);  // always one pending while the piece lives
    }
    void Expire() { engine().destroy(object()); }
    Routine Bob() {
        for (;;) {
            co_await engine::WaitSeconds{0.25};
            object().translate(Vec3(0, 0.001f, 0));
            co_await engine::WaitNextFrame{};
            object().translate(Vec3(0, -0.001f, 0));
        }
    }
    Routine Settle() {
        co_await engine::WaitSeconds{0.5};
        co_await engine::WaitPhysicsStep{};
    }
};

inline void Spawner::onFrame() {
    SceneObject* tpl = piece.get();
    SceneObject* r = runner.get();
    if (!tpl || !r) return;
    for (int i = 0; i < perFrame; ++i) {
        const Vec3 at(r->position().x + ahead + world->random.range(0.f, 5.f), 0,
                      world->random.range(-6.f, 6.f));
        SceneObject& copy = engine().instantiate(*tpl, at, engine::kIdentity);
        Piece* p = copy.getComponent<Piece>();
        p->byTime = world->spawned % 2 == 0;
        p->lifetime = world->random.range(1.f, 4.f);
        ++world->spawned;
    }
}

inline void registerTypes() {
    auto& r = engine::Session::current().types();
    engine::registerType<Runner>(r, "SoakRunner").field("speed", &Runner::speed);
    engine::registerType<Spawner>(r, "SoakSpawner")
        .field("piece", &Spawner::piece)
        .field("runner", &Spawner::runner)
        .op("PieceGone", &Spawner::PieceGone);
    engine::registerType<Lamp>(r, "SoakLamp").field("spawner", &Lamp::spawner);
    engine::registerType<Coin>(r, "SoakCoin")
        .field("runner", &Coin::runner)
        .field("spawner", &Coin::spawner);
    engine::registerType<Piece>(r, "SoakPiece")
        .field("spawner", &Piece::spawner)
        .field("lamp", &Piece::lamp)
        .field("lifetime", &Piece::lifetime)
        .field("byTime", &Piece::byTime)
        .op("Flash", &Piece::Flash)
        .op("Expire", &Piece::Expire);
}

inline void buildScene(engine::Engine& e, World& world, int perFrame) {
    registerTypes();
    e.buildScene("Soak", [&](engine::Engine& en) {
        SceneObject& runner = en.createObject("Runner");
        runner.addComponent<Runner>();
        SceneObject& spawnerObject = en.createObject("Spawner");
        Spawner& spawner = spawnerObject.addComponent<Spawner>();
        spawner.world = &world;
        spawner.perFrame = perFrame;
        spawner.runner = runner.ref();

        SceneObject& templates = en.createObject("Templates");
        templates.setActive(false);
        SceneObject& piece = en.createObject("RoadPiece", &templates);
        Piece& p = piece.addComponent<Piece>();
        p.spawner = spawnerObject.ref();
        SceneObject& coin = en.createObject("Coin", &piece);
        coin.setLocalPosition(Vec3(0, 1, 0));
        Coin& c = coin.addComponent<Coin>();
        c.runner = runner.ref();
        c.spawner = spawnerObject.ref();
        SceneObject& lamp = en.createObject("Lamp", &piece);
        lamp.addComponent<Lamp>().spawner = spawnerObject.ref();
        p.lamp = lamp.ref();
        spawner.piece = piece.ref();
    });
}

// Resident memory of this process in KiB.
inline size_t residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

#if defined(__SANITIZE_ADDRESS__)
#define GS_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GS_SOAK_ASAN 1
#endif
#endif
#ifdef GS_SOAK_ASAN
// From the sanitizer runtime (not every compiler ships the header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Heap bytes in use, in KiB: the sanitizer's allocator when it replaces malloc, else glibc's.
inline size_t heapKb() {
#ifdef GS_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes() / 1024;
#else
    const struct mallinfo2 m = mallinfo2();
    return (m.uordblks + m.hblkhd) / 1024;  // small blocks and the large ones mapped apart
#endif
}

struct Options {
    double seconds = 30 * 60;  // simulated
    double dt = 1.0 / 30;
    uint64_t seed = 1;
    int perFrame = 2;
};

struct Sample {
    double time = 0;  // simulated seconds
    size_t live = 0, routines = 0, delayed = 0, rssKb = 0, heapKb = 0;
};

struct Result {
    std::vector<Sample> samples;  // one per simulated second
    uint64_t frames = 0, spawned = 0, removed = 0, coins = 0, flashes = 0, lampShows = 0;
    size_t errorLines = 0;  // engine errors logged during the run
    double realSeconds = 0;
};

// Plays the soak scene; `onSample` (optional) sees each sample as it is taken.
inline Result runSoak(const Options& options,
                      const std::function<void(const Sample&)>& onSample = {}) {
    Result result;
    // Every sample's memory is written before the run, so that filling it in does not show
    // up as growth of the resident memory it measures.
    result.samples.assign(static_cast<size_t>(options.seconds) + 2, Sample{});
    size_t taken = 0;
    size_t errors = 0;
    engine::log::Sink previous = engine::log::setSink([&errors](const engine::log::Line& line) {
        if (line.level == engine::log::Level::Error) ++errors;
    });
    const auto start = std::chrono::steady_clock::now();
    {
        World world(options.seed);
        engine::Engine e;
        buildScene(e, world, options.perFrame);
        double nextSample = 1;
        while (e.time().time < options.seconds) {
            e.frame(options.dt);
            ++result.frames;
            if (e.time().time + 1e-9 >= nextSample) {
                nextSample += 1;
                Sample s{e.time().time,
                         e.liveObjectCount(),
                         e.pendingRoutineCount(),
                         e.pendingDelayedCallCount(),
                         residentKb(),
                         heapKb()};
                if (taken < result.samples.size()) result.samples[taken++] = s;
                if (onSample) onSample(s);
            }
        }
        result.samples.resize(taken);
        result.spawned = world.spawned;
        result.removed = world.removed;
        result.coins = world.coins;
        result.flashes = world.flashes;
        result.lampShows = world.lampShows;
    }
    result.realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::log::setSink(std::move(previous));
    result.errorLines = errors;
    return result;
}

// The maxima of one tenth of a run.
struct Tenth {
    double from = 0, to = 0;
    size_t live = 0, routines = 0, delayed = 0, rssKb = 0, heapKb = 0;
};

inline std::vector<Tenth> tenths(const std::vector<Sample>& samples) {
    std::vector<Tenth> out;
    if (samples.size() < 10) return out;
    for (size_t k = 0; k < 10; ++k) {
        const size_t first = samples.size() * k / 10, last = samples.size() * (k + 1) / 10;
        Tenth t;
        t.from = samples[first].time;
        t.to = samples[last - 1].time;
        for (size_t i = first; i < last; ++i) {
            t.live = std::max(t.live, samples[i].live);
            t.routines = std::max(t.routines, samples[i].routines);
            t.delayed = std::max(t.delayed, samples[i].delayed);
            t.rssKb = std::max(t.rssKb, samples[i].rssKb);
            t.heapKb = std::max(t.heapKb, samples[i].heapKb);
        }
        out.push_back(t);
    }
    return out;
}

// Counts may wander with the random lifetimes (a tenth and a few more); memory may move by
// allocator noise (a tenth, and 1 MiB resident or a quarter MiB of heap). Anything beyond is
// growth.
inline std::vector<std::string> growthFound(const std::vector<Tenth>& t) {
    std::vector<std::string> found;
    if (t.size() != 10) return {"too few samples to compare the first and last tenth"};
    auto check = [&](const char* what, size_t first, size_t last, double slack) {
        if (static_cast<double>(last) > static_cast<double>(first) * 1.1 + slack)
            found.push_back(std::string(what) + " grew from " + std::to_string(first) + " to " +
                            std::to_string(last));
    };
    check("live objects", t.front().live, t.back().live, 8);
    check("pending routines", t.front().routines, t.back().routines, 8);
    check("pending delayed calls", t.front().delayed, t.back().delayed, 8);
    check("resident memory (KiB)", t.front().rssKb, t.back().rssKb, 1024);
    check("heap in use (KiB)", t.front().heapKb, t.back().heapKb, 256);
    return found;
}

}  // namespace soak
