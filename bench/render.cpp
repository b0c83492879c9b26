// Renderer costs at 1280x720 on the offscreen context (Mesa's software rasteriser with two
// threads unless LP_NUM_THREADS says otherwise), for scenes shaped like the game's three
// kinds of screen: a garage (a car on a turntable and a menu), a campaign road with the car
// driving and traffic, and a portrait lane run with blocks. Also: the time from nothing to
// the first frame (context, shaders, first upload), and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/primitives.h"
#include "platform/render/render_settings.h"
#include "platform/render/trail.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/offscreen.h"
#include "platform/window/window.h"

using namespace engine;

namespace {

// Makes a new Material on each call, so objects share one only where the caller keeps the pointer
// and passes it on, as campaign() does with its road tiles.
MaterialPtr mat(Color c, const char* texture = "") {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->mainTexture = texture;
    return m;
}

// Position and scale are local: with a parent they are offsets from it. The returned reference
// lets callers add a component to the new object in the same statement.
SceneObject& mesh(Engine& e, MeshPtr m, MaterialPtr material, Vec3 pos, Vec3 scale = {1, 1, 1},
                  SceneObject* parent = nullptr) {
    SceneObject& o = e.createObject("Mesh", parent);
    o.setLocalPosition(pos);
    o.setLocalScale(scale);
    o.addComponent<MeshHolder>().mesh = std::move(m);
    o.addComponent<MeshRenderer>().materials = {std::move(material)};
    return o;
}

// The root carries the position and no mesh of its own; body, cabin, brake strip and wheels hang
// below it, so moving, turning or reparenting the root takes the whole car along.
SceneObject& car(Engine& e, Vec3 pos, Color paint) {
    SceneObject& root = e.createObject("Car");
    root.setPosition(pos);
    mesh(e, primitives::box(), mat(paint), {0, 0.6f, 0}, {1.8f, 0.6f, 4.2f}, &root);
    mesh(e, primitives::box(), mat(Color(0.2f, 0.25f, 0.3f)), {0, 1.1f, -0.3f}, {1.6f, 0.5f, 2.0f},
         &root);
    // The strip glows through its emission colour, whose red of 2 lies above the usual 0 to 1
    // range. It needs its own material, as the keyword and colour belong to the material and not
    // to the mesh.
    auto brake = mat(Color(0.5f, 0, 0));
    brake->enableKeyword("_EMISSION");
    brake->setColor("_EmissionColor", Color(2, 0, 0));
    mesh(e, primitives::box(), brake, {0, 0.7f, -2.11f}, {1.4f, 0.15f, 0.05f}, &root);
    // Two x values times two z values give the four wheels. mat() runs inside the loops, so each
    // wheel gets a separate material.
    for (float x : {-0.9f, 0.9f})
        for (float z : {-1.4f, 1.4f})
            mesh(e, primitives::wheel(), mat(Color(0.1f, 0.1f, 0.1f)), {x, 0.35f, z}, {1, 1, 1},
                 &root);
    return root;
}

// Skybox and ambient light are settings of the engine's RenderSettings service rather than objects
// in the scene, so a scene builder has to call this on the same engine it builds in.
void light(Engine& e) {
    SceneObject& sun = e.createObject("Sun");
    sun.setEulerAngles({50, -30, 0});
    sun.addComponent<Light>();
    auto sky = mat(Color(0.35f, 0.55f, 0.95f));
    e.service<RenderSettings>().skybox = sky;
    e.service<RenderSettings>().ambientLight = Color(0.4f, 0.4f, 0.45f);
}

// aMin and aMax are the corners' anchors in the parent. Screen labels pass the same point twice
// and give a size; button() passes 0 to 1 with no offset or size, so its caption covers the
// button.
SceneObject& label(Engine& e, SceneObject& parent, const char* text, Vec2 aMin, Vec2 aMax, Vec2 pos,
                   Vec2 size, int fontSize) {
    SceneObject& o = e.createObject("Label", &parent);
    UiRect& r = o.addComponent<UiRect>();
    r.anchorMin = aMin;
    r.anchorMax = aMax;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    TextLabel& t = o.addComponent<TextLabel>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = Color::white();
    t.alignment = TextAlignment::MiddleCenter;
    return o;
}

// Both anchors are one point, which leaves sizeDelta as the button's whole size. The caption is a
// child object and follows the button's rectangle.
SceneObject& button(Engine& e, SceneObject& parent, const char* text, Vec2 anchor, Vec2 pos,
                    Vec2 size) {
    SceneObject& o = e.createObject("Button", &parent);
    UiRect& r = o.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    o.addComponent<Image>().color = Color(0.1f, 0.4f, 0.9f, 0.9f);
    o.addComponent<Button>();
    label(e, o, text, {0, 0}, {1, 1}, {0, 0}, {0, 0}, 28);
    return o;
}

// Sizes and offsets of the labels and buttons below are chosen for this reference resolution:
// 1280x720 for the landscape scenes, 720x1280 for the portrait one.
SceneObject& canvas(Engine& e, Vec2 reference) {
    SceneObject& c = e.createObject("Canvas");
    c.addComponent<Canvas>().referenceResolution = reference;
    c.addComponent<UiRect>();
    return c;
}

// Scaled by deltaTime, so the turn rate does not depend on the frame rate: 30 degrees a second is
// half a degree in a frame of 1/60 s, a full turn in 12 s.
struct Spin : Component {
    void onFrame() override { object().rotate({0, 30 * deltaTime(), 0}); }
};

// Moves along the world's z axis whatever way the object faces. At speed 20 a frame of 1/60 s adds
// a third of a unit.
struct Drive : Component {
    float speed = 20;
    void onFrame() override { object().translate({0, 0, speed * deltaTime()}, Space::World); }
};

// Follows the first car from behind and above, as the chase camera does.
struct Follow : Component {
    // Not owned, and read without a check on each late frame: set it before the first frame runs,
    // to an object that lives as long as this one.
    SceneObject* target = nullptr;
    // Runs in the late step so that the car's Drive has already moved it in this frame; reading
    // the position earlier would leave the camera one step behind.
    void onLateFrame() override {
        const Vec3 p = target->position();
        object().setPosition(p + Vec3(0, 3, -7));
        object().lookAt(p + Vec3(0, 1, 4));
    }
};

void garage(Engine& e) {
    e.buildScene("Garage", [](Engine& en) {
        light(en);
        SceneObject& cam = en.createObject("Camera");
        cam.setPosition({0, 2.5f, -8});
        cam.lookAt({0, 0.8f, 0});
        cam.addComponent<Camera>();
        mesh(en, primitives::plane(30, 30, 6), mat(Color(0.5f, 0.5f, 0.55f), "grid"), {0, 0, 0});
        SceneObject& table = mesh(en, primitives::cylinder(3.5f, 0.2f, 48),
                                  mat(Color(0.3f, 0.3f, 0.3f)), {0, 0.1f, 0});
        // The car becomes a child of the table, so this one component turns both. The table's
        // scale stays at 1, which keeps the car's proportions.
        table.addComponent<Spin>();
        car(en, {0, 0.2f, 0}, Color(0.9f, 0.2f, 0.1f)).setParent(&table);
        // Six posts along the back at x = -9, -5.4 and so on up to 9, on the far side of the table
        // from the camera.
        for (int i = 0; i < 6; ++i)
            mesh(en, primitives::box(), mat(Color(0.6f, 0.6f, 0.6f)), {-9.f + 3.6f * i, 2, 8},
                 {0.5f, 4, 0.5f});
        SceneObject& ui = canvas(en, {1280, 720});
        label(en, ui, "$ 12,500", {0.5f, 1}, {0.5f, 1}, {0, -60}, {600, 80}, 56);
        label(en, ui, "Coins 3,450", {1, 1}, {1, 1}, {-180, -40}, {320, 60}, 30);
        button(en, ui, "<", {0, 0.5f}, {90, 0}, {120, 120});
        button(en, ui, ">", {1, 0.5f}, {-90, 0}, {120, 120});
        button(en, ui, "BUY", {0.5f, 0}, {-160, 80}, {260, 90});
        button(en, ui, "RACE", {0.5f, 0}, {160, 80}, {260, 90});
    });
}

void campaign(Engine& e) {
    e.buildScene("Level", [](Engine& en) {
        light(en);
        // One material serves all 100 road tiles, unlike the buildings further down, which get one
        // each.
        auto road = mat(Color::white(), "road");
        road->mainTextureScale = {1, 10};
        auto grass = mat(Color(0.5f, 0.8f, 0.4f), "grass");
        grass->mainTextureScale = {20, 20};
        // Lies 0.01 below the road, since two surfaces at the same height would flicker through
        // each other.
        mesh(en, primitives::plane(400, 2400, 8), grass, {0, -0.01f, 1000});
        for (int i = 0; i < 100; ++i)
            mesh(en, primitives::plane(12, 20, 1), road, {0, 0, i * 20.f});
        // Odd i stands on the right, even i on the left, with distance, height and tint taken from
        // remainders so that every run draws the same street. For i = 3: x = 14 + 21 % 20 = 15,
        // height 8 + 15 % 12 = 11, z = 39.
        for (int i = 0; i < 150; ++i) {
            const float side = i % 2 ? 1.f : -1.f;
            mesh(en, primitives::box(), mat(Color(0.5f + 0.1f * (i % 4), 0.5f, 0.5f)),
                 {side * (14 + (i * 7) % 20), 4, i * 13.f}, {6, 8 + (i * 5) % 12, 6});
        }
        SceneObject& player = car(en, {0, 0, 5}, Color(0.1f, 0.3f, 0.9f));
        player.addComponent<Drive>();
        SceneObject& smoke = en.createObject("Smoke", &player);
        ParticleEmitter& p = smoke.addComponent<ParticleEmitter>();
        p.rate = 40;
        p.startColor = Color(0.8f, 0.8f, 0.8f, 0.5f);
        // The trails sit at the rear wheels' x and z, just above the road surface, and are
        // children of the player, so its driving is what draws them out.
        for (float x : {-0.9f, 0.9f}) {
            SceneObject& w = en.createObject("Skid", &player);
            w.setLocalPosition({x, 0.02f, -1.4f});
            w.addComponent<Trail>().width = 0.3f;
        }
        // Traffic alternates between x = -3 and 3, from z = 40 to 580. At 12 against the player's
        // 20 the gap closes by 8 units a second, so the first car, 35 ahead, is reached after
        // about 4.4 s.
        for (int i = 0; i < 10; ++i)
            car(en, {i % 2 ? 3.f : -3.f, 0, 40.f + 60 * i}, Color(0.8f, 0.8f, 0.1f))
                .addComponent<Drive>()
                .speed = 12;
        SceneObject& cam = en.createObject("Camera");
        cam.addComponent<Camera>();
        // The camera is given no position here; Follow places it in the first late frame.
        cam.addComponent<Follow>().target = &player;
        SceneObject& ui = canvas(en, {1280, 720});
        label(en, ui, "87 km/h", {1, 0}, {1, 0}, {-150, 60}, {260, 80}, 48);
        label(en, ui, "01:23.45", {0.5f, 1}, {0.5f, 1}, {0, -40}, {300, 60}, 36);
        label(en, ui, "Checkpoint 3/8", {0, 1}, {0, 1}, {160, -40}, {300, 50}, 28);
        button(en, ui, "GAS", {1, 0}, {-130, 200}, {160, 160});
        button(en, ui, "BRAKE", {0, 0}, {130, 200}, {160, 160});
        button(en, ui, "II", {1, 1}, {-60, -60}, {80, 80});
    });
}

// The road mesh stays put and its texture slides. The offset belongs to the material, so whatever
// else uses that material scrolls too.
struct Scroll : Component {
    MaterialPtr material;
    void onFrame() override { material->mainTextureOffset.y -= 0.5f * deltaTime(); }
};

// A block that passes z = -10 moves 120 further on, the length of the row (40 blocks, 3 apart).
// Adding 120 instead of setting a fixed z keeps the overshoot, and so the spacing: -10.25 becomes
// 109.75. Change the count or spacing and this number has to follow.
struct Block : Component {
    void onFrame() override {
        Vec3 p = object().position();
        p.z -= 15 * deltaTime();
        if (p.z < -10) p.z += 120;
        object().setPosition(p);
    }
};

void arcade(Engine& e) {
    e.service<Device>().setOrientation(ScreenOrientation::Portrait);
    e.buildScene("Arcade", [](Engine& en) {
        light(en);
        auto road = mat(Color::white(), "road");
        road->mainTextureScale = {3, 12};
        // Scroll gets the same pointer as the renderer; with a copy, the offset would change on a
        // material that is not drawn.
        mesh(en, primitives::plane(9, 140, 4), road, {0, 0, 55}).addComponent<Scroll>().material =
            road;
        mesh(en, primitives::plane(80, 140, 4), mat(Color(0.9f, 0.85f, 0.6f), "sand"),
             {0, -0.02f, 55});
        // i % 3 picks the lane at x = -3, 0 or 3, and z grows by 3 a block: i = 4 stands at x = 0,
        // z = 12.
        for (int i = 0; i < 40; ++i)
            mesh(en, primitives::box(), mat(Color(0.9f, 0.3f + 0.01f * i, 0.2f)),
                 {-3.f + 3 * (i % 3), 0.75f, 3.f * i}, {2, 1.5f, 2})
                .addComponent<Block>();
        car(en, {0, 0, 0}, Color(0.95f, 0.95f, 0.95f));
        SceneObject& cam = en.createObject("Camera");
        cam.setPosition({0, 9, -9});
        cam.lookAt({0, 0, 8});
        cam.addComponent<Camera>();
        SceneObject& ui = canvas(en, {720, 1280});
        label(en, ui, "Score 1,234", {0.5f, 1}, {0.5f, 1}, {0, -80}, {500, 90}, 56);
        label(en, ui, "x3", {1, 1}, {1, 1}, {-80, -80}, {120, 80}, 40);
    });
}

// The renderer is made on the first call and shared by every later one, so its set-up is not paid
// again by each scene. The variable is set before that, and the last argument 0 keeps a value
// already in the environment.
OffscreenRenderer& shots() {
    // Mesa reads the thread count when the driver loads: two threads, as on a small phone.
    setenv("LP_NUM_THREADS", "2", 0);
    static OffscreenRenderer r(1280, 720);
    return r;
}

// The library may call a benchmark several times with growing iteration counts; each call builds a
// new engine and scene, so the cars start from the same places. Only the loop over state is timed,
// which leaves out the build and the warm-up frames.
void runScene(benchmark::State& state, void (*build)(Engine&)) {
    log::Sink quiet = log::setSink({});
    if (!shots().ok()) {
        state.SkipWithError(shots().error().c_str());
        return;
    }
    Engine e;
    build(e);
    for (int i = 0; i < 3; ++i) {  // start-ups, first uploads
        shots().prepare(e);
        e.frame(1.0 / 60);
        shots().draw(e);
    }
    for (auto _ : state) {
        shots().prepare(e);
        e.frame(1.0 / 60);
        shots().draw(e);
    }
    state.SetItemsProcessed(state.iterations());  // items per second = frames per second
    state.counters["draws"] = shots().renderer().stats().drawCalls;
    state.counters["states"] = shots().renderer().stats().stateChanges;
    state.counters["uploads"] = shots().renderer().stats().bufferUploads;
    state.counters["triangles"] = shots().renderer().stats().triangles;
    log::setSink(quiet);
}

// Baselines: an empty picture (clears only), and the sky alone.
void nothing(Engine& e) {
    e.buildScene("Empty", [](Engine&) {});
}
void skyOnly(Engine& e) {
    e.buildScene("Sky", [](Engine& en) {
        light(en);
        en.createObject("Camera").addComponent<Camera>();
    });
}
void BM_EmptyFrame(benchmark::State& state) {
    runScene(state, nothing);
}
void BM_SkyFrame(benchmark::State& state) {
    runScene(state, skyOnly);
}
// Wall time decides here, because the rasteriser works on threads of its own, which the default
// measure, the main thread's CPU time, would miss.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GarageFrame(benchmark::State& state) {
    runScene(state, garage);
}
void BM_CampaignDrivingFrame(benchmark::State& state) {
    runScene(state, campaign);
}
void BM_ArcadePortraitFrame(benchmark::State& state) {
    runScene(state, arcade);
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_CampaignDrivingFrame)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_ArcadePortraitFrame)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Peak resident memory of the process after playing the three scenes above on one renderer
// (reported, not timed); it runs before the start-up benchmarks, which make more contexts.
void BM_PeakMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes, so 512000 shows as 500. It is a high-water mark for the
    // whole process: whatever ran earlier counts, and a filtered run reports only what it
    // included.
    state.counters["peak_MB"] = u.ru_maxrss / 1024.0;
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

// Context, shaders, scene upload and one frame, from nothing: once, as a start-up does.
void BM_OffscreenFirstFrame(benchmark::State& state) {
    log::Sink quiet = log::setSink({});
    // Set here as well, since shots() may not have run when this benchmark is picked alone.
    setenv("LP_NUM_THREADS", "2", 0);
    for (auto _ : state) {
        Engine e;
        garage(e);
        // Declared after the engine, so it is destroyed before it. Both go at the end of each
        // pass, inside the timed loop.
        OffscreenRenderer r(1280, 720);
        r.prepare(e);
        e.frame(1.0 / 60);
        r.draw(e);
        benchmark::DoNotOptimize(r.ok());
    }
    log::setSink(quiet);
}
BENCHMARK(BM_OffscreenFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same in a real window, where a display exists: from the call to the first frame shown.
void BM_WindowFirstFrame(benchmark::State& state) {
    log::Sink quiet = log::setSink({});
    if (!displayAvailable()) {
        state.SkipWithError("no display");
        log::setSink(quiet);
        return;
    }
    for (auto _ : state) {
        Engine e;
        garage(e);
        WindowOptions o;
        o.sound = false;
        o.maxFrames = 1;
        WindowReport report;
        runWindow(e, o, report);
        // With manual time this value is all that counts for the pass; building the garage and
        // closing the window stay out of the result.
        state.SetIterationTime(report.secondsToFirstFrame);
    }
    log::setSink(quiet);
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
