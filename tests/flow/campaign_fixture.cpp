/*
 * Builds a small campaign scene for flow tests and turns what happens in it into a list of timed
 * text events. SetUp registers the scene builder, and load stores the chosen mode, level and
 * vehicle before switching to the scene. After that, watch names what to follow and takes a
 * baseline, and record steps frames, with sample adding whatever changed since the last look. The
 * order load, watch, record matters, because watch sets the time origin and the counters that
 * sample continues from. Objects are found by path under World, so the names given while building
 * are what tests refer to.
 */
#include "campaign_fixture.h"

#include <cmath>

#include "flow/MainPlayer.h"
#include "flow/Timmmer.h"
#include "flow/flow_types.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/core/registry.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/packages_types.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_types.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

using namespace engine;

namespace flowtest {

// Types are registered before the case is reset. The vehicle and level selections are a part of
// the session and are put back to their defaults here, so a choice made in one case does not reach
// the next.
void startCase() {
    auto& reg = testsupport::session().types();
    registerAnimTypes(reg);
    registerAudioTypes(reg);
    registerRenderTypes(reg);
    registerUiTypes(reg);
    registerPhysicsTypes(reg);
    registerPackageTypes(reg);
    registerFlowTypes(reg);
    testsupport::freshCase();
    testsupport::session().part<selections::Chosen>() = {};
}

namespace {

// The active state is set before the object is handed back, so components the caller adds to an
// inactive object join it while it is already off.
SceneObject& make(Engine& e, const std::string& name, SceneObject& parent, bool active = true) {
    SceneObject& o = e.createObject(name, &parent);
    o.setActive(active);
    return o;
}

// Makes objects named prefix plus index and spreads them 10 apart along x: Start3 stands at (30,
// 0, 1). Distinct positions let a test tell which start or finish point a car was moved to.
Gamemanager::ObjectList makeList(Engine& e, SceneObject& world, const std::string& prefix,
                                 int count, bool active = false) {
    Gamemanager::ObjectList list;
    for (int i = 0; i < count; ++i) {
        SceneObject& o = make(e, prefix + std::to_string(i), world, active);
        o.setPosition(Vec3(10.f * i, 0, 1));
        list.push_back(o.ref());
    }
    return list;
}

TextLabel& label(Engine& e, SceneObject& world, const std::string& name) {
    return make(e, name, world).addComponent<TextLabel>();
}

void buildCampaign(Engine& e) {
    SceneObject& world = e.createObject("World");
    // The manager comes before the cars because every car keeps a reference to it.
    SceneObject& manager = make(e, "GameManager", world);
    auto& g = manager.addComponent<Gamemanager>();

    for (int i = 0; i < 6; ++i) {
        SceneObject& car = make(e, "Car" + std::to_string(i), world, false);
        auto& body = car.addComponent<RigidBody>();
        // The scene has no ground to stand on, so with gravity on an activated car would fall and
        // spoil position checks.
        body.useGravity = false;
        body.mass = 1200;
        car.addComponent<VehicleController>().setEnabled(false);
        car.addComponent<MainPlayer>().gamee = g.ref<Gamemanager>();
        make(e, "Finished", car, false);
        make(e, "Body", car);
        make(e, "Fast", car, false);
        g.player.push_back(car.ref());
    }
    // The sizes belong together: five levels with five starts, and three M2 levels with three
    // starts and three finish positions. Changing one count without its partners leaves an index
    // without an object.
    g.levels = makeList(e, world, "Level", 5);
    g.levelsM2 = makeList(e, world, "M2Level", 3);
    g.cutScene = makeList(e, world, "CutScene", 2, true);
    g.start_Position = makeList(e, world, "Start", 5, true);
    g.start_Position1 = makeList(e, world, "StartM2_", 3, true);
    g.choor = makeList(e, world, "Choor", 1);
    g.finishscene = makeList(e, world, "FinishScene", 6);
    g.panels = makeList(e, world, "Panel", 3);
    g.insts = makeList(e, world, "Inst", 3);
    g.start_cams = makeList(e, world, "StartCam", 1, true);
    g.move_btn = makeList(e, world, "MoveBtn", 1);
    g.arrow = makeList(e, world, "Arrow", 2);
    g.m2_Cams = makeList(e, world, "M2Cam", 1, true);
    g.finishPosM2 = makeList(e, world, "FinishPosM2_", 3, true);
    g.controlimg = makeList(e, world, "ControlImg", 2, true);

    SceneObject& rig = make(e, "ChaseRig", world, false);
    rig.addComponent<ChaseCamera>();
    // The camera sits two levels below the rig, so its path is World/ChaseRig/Pivot/Cam.
    make(e, "Cam", make(e, "Pivot", rig)).addComponent<Camera>();
    g.chaseCam = rig.ref();

    // The starting state matters to the timelines: sample reports changes, so an object that
    // begins switched on yields no event until it is switched off.
    auto single = [&](const char* name, bool active) { return make(e, name, world, active).ref(); };
    g.chaseCanvas = single("ChaseCanvas", true);
    g.drift_Canvas = single("DriftCanvas", false);
    g.ui = single("Hud", false);
    g.fade_panel = single("Fade", false);
    g.fade_panel0 = single("Fade0", false);
    g.fade_panel1 = single("Fade1", false);
    g.fade_panel2 = single("Fade2", false);
    g.navigationn = single("Navigation", false);
    g.third_person = single("Walker", false);
    g.l4_building = single("Building", true);
    g.counting = single("Counting", false);
    g.l4skipbtn = single("L4Skip", true);
    g.engine_Start = single("EngineStart", true);

    SceneObject& music = make(e, "Music", world, false);
    music.addComponent<AudioSource>().clip = AudioClip::named("theme", 60);
    g.bgm = music.ref();

    g.skyboxx = {std::make_shared<Material>(), std::make_shared<Material>()};
    // Naming the second material alone lets a test tell which of the two is in use.
    g.skyboxx[1]->name = "NightSky";
    g.li8 = make(e, "Sun", world).addComponent<Light>().ref<Light>();
    g.coins = label(e, world, "CoinsText").ref<TextLabel>();
    g.totalCoins = label(e, world, "TotalCoinsText").ref<TextLabel>();
    auto& ding = make(e, "Checkpoint", world).addComponent<AudioSource>();
    ding.clip = AudioClip::named("ding", 0.5f);
    // The object is active from the start, so without this the sound would play on its own when
    // the scene begins.
    ding.playOnStart = false;
    g.chekpoint = ding.ref<AudioSource>();
    g.LevelNO = {label(e, world, "LevelText0").ref<TextLabel>(),
                 label(e, world, "LevelText1").ref<TextLabel>()};
    g.TotalScoreBonus = 1000;
}

}  // namespace

void CampaignTest::SetUp() {
    startCase();
    // Capturing begins after startCase, so lines logged while the session is reset stay out of the
    // timelines.
    logs = std::make_unique<log::Capture>();
    auto stub = [](Engine&, std::string&) { return true; };
    e.setBuildList({{"Garage", stub},
                    {"SampleScene",
                     [this](Engine& en, std::string&) {
                         // Counts how often the scene was built, so a test can tell a restart from
                         // a scene that kept running.
                         ++builds;
                         buildCampaign(en);
                         return true;
                     }},
                    {"Loading 1", stub}});
}

void CampaignTest::TearDown() {
    // Ends the capture with the case instead of leaving it to the destruction of the fixture
    // object.
    logs.reset();
}

// Mode 1 takes its level from LevelSelectionM2, other modes from LevelSelection; the one not
// chosen keeps its old value. The selection has to be in place before the scene is loaded, so that
// its components find it when they start.
void CampaignTest::load(int selectMode, int level, int vehicle) {
    PrefsStore::SetInt("SelectMode", selectMode);
    if (selectMode == 1)
        LevelSelectionM2::LevelNo = level;
    else
        LevelSelection::LevelNo = level;
    Garage::_index = vehicle;
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    sceneStart_ = e.time().time;
}

// Prints an event in the form of a table entry, so a failed comparison can be read next to the
// expected list.
std::ostream& operator<<(std::ostream& os, const Event& ev) {
    return os << "{" << ev.t << ", \"" << ev.what << "\"}";
}

namespace {
// Times are sums of binary-exact frame steps; rounding to 1/64 keeps table entries exact.
double rel(double t, double origin) {
    // For example, 1.500001 s after the origin is 96.000064 steps, which rounds to 96 and gives
    // exactly 1.5.
    return std::round((t - origin) * 64.0) / 64.0;
}
}  // namespace

void CampaignTest::watch(std::vector<std::string> objects, std::vector<std::string> storeKeys,
                         std::vector<std::string> texts) {
    watchedObjects_ = std::move(objects);
    watchedKeys_ = std::move(storeKeys);
    watchedTexts_ = std::move(texts);
    origin_ = e.time().time;
    // The counters skip adverts, log lines and loads that happened before this call.
    adsSeen_ = AdService::requests().size();
    logsSeen_ = logs->lines().size();
    loadsSeen_ = e.loadHistory().size();
    // With no earlier values sample has nothing to compare against, so the call below stores the
    // present state as the baseline and reports no change.
    lastValues_.clear();
    Timeline ignored;
    sample(ignored);
}

// Adds state changes first, then new adverts, log lines and loads. Switching on Hud 1.5 s after
// watch gives {1.5, "Hud on"}, and a key going from missing to 100 gives "Money=100". State
// changes carry the time of this look, the others the time they were recorded with.
void CampaignTest::sample(Timeline& out) {
    std::vector<std::string> now;
    std::vector<std::string> labels;
    for (const auto& n : watchedObjects_) {
        SceneObject* o = e.findPath("World/" + n);
        // Reads the object's own flag, so switching off a parent is not reported for its children;
        // a removed object shows as gone, not as off.
        now.push_back(o ? (o->activeSelf() ? "on" : "off") : "gone");
        labels.push_back(n + " ");
    }
    for (const auto& k : watchedKeys_) {
        // A missing key reads as absent, which keeps the first write of a 0 visible as a change.
        now.push_back(PrefsStore::HasKey(k) ? std::to_string(PrefsStore::GetInt(k)) : "absent");
        labels.push_back(k + "=");
    }
    for (const auto& n : watchedTexts_) {
        SceneObject* o = e.findPath("World/" + n);
        // A watched text object must carry a TextLabel, as the component is used without a check.
        now.push_back(o ? "'" + o->getComponent<TextLabel>()->text + "'" : "gone");
        labels.push_back(n + "=");
    }
    const double t = rel(e.time().time, origin_);
    // Compares by position, so now and labels have to be filled in the same order on each call.
    for (size_t i = 0; i < now.size() && i < lastValues_.size(); ++i)
        if (now[i] != lastValues_[i]) out.push_back({t, labels[i] + now[i]});
    lastValues_ = std::move(now);

    const auto& ads = AdService::requests();
    for (; adsSeen_ < ads.size(); ++adsSeen_)
        out.push_back(
            {rel(ads[adsSeen_].time, origin_), "ad " + std::string(ads[adsSeen_].operation)});
    const auto& lines = logs->lines();
    for (; logsSeen_ < lines.size(); ++logsSeen_)
        out.push_back(
            {rel(lines[logsSeen_].time, origin_),
             std::string(log::levelName(lines[logsSeen_].level)) + ": " + lines[logsSeen_].text});
    const auto& loads = e.loadHistory();
    for (; loadsSeen_ < loads.size(); ++loadsSeen_)
        out.push_back({rel(loads[loadsSeen_].time, origin_), "load " + loads[loadsSeen_].name});
}

// Times stay relative to the last watch, so several recordings in a row form one timeline. The
// loop ends when the clock has advanced by the given seconds and needs a running clock to do so.
// The stable sort keeps sample's order among events of equal time.
Timeline CampaignTest::record(double seconds) {
    Timeline out;
    const double end = e.time().time + seconds;
    while (e.time().time + 1e-9 < end) {
        e.frame(kDt);
        sample(out);
    }
    // A load is recorded with the time of the frame that asked for it.
    std::stable_sort(out.begin(), out.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    return out;
}

SceneObject& CampaignTest::obj(const std::string& name) const {
    SceneObject* o = e.findPath("World/" + name);
    // Throws with the path, so a mistyped name ends the test with a clear message instead of a
    // null access.
    if (!o) throw std::runtime_error("fixture has no object World/" + name);
    return *o;
}

Gamemanager& CampaignTest::gm() const {
    // Looked up on every call, so after a scene reload it gives the manager of the new scene and
    // not the old one.
    return *obj("GameManager").getComponent<Gamemanager>();
}

float CampaignTest::musicVolume() const {
    return obj("Music").getComponent<AudioSource>()->volume();
}

std::string CampaignTest::text(const std::string& name) const {
    return obj(name).getComponent<TextLabel>()->text;
}

std::vector<std::string> CampaignTest::loadsAfterStart() const {
    std::vector<std::string> out;
    const auto& h = e.loadHistory();
    // Skips entry 0, the load made by the fixture; a restart of the same scene does appear in the
    // result.
    for (size_t i = 1; i < h.size(); ++i) out.push_back(h[i].name);
    return out;
}

}  // namespace flowtest
