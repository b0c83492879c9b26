/*
 * Sets up the selected level, hands control from its intro to the player, and runs the finish,
 * pause and scene changes. onStart reads the stored mode and the session's level selection, calls
 * that mode's set-up and then shows the level object. Set-up leaves some levels partly switched
 * off, and the cutscene methods later turn on the cameras, characters and vehicle controllers
 * those levels still need. Selections and stored settings outlive a scene load, so next() moves on
 * by changing the selection and reloading the same scene.
 */
#include "flow/Gamemanager.h"

#include <string>

#include "common/progress_keys.h"
#include "common/selections.h"
#include "flow/scene_access.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"

using engine::PrefsStore;
using engine::WaitSeconds;
using flow::setShown;

namespace {
constexpr int kModeOne = 0;
constexpr int kModeTwo = 1;
constexpr int kLevelCount = 5;  // mode-1 levels the set-up knows
// An index into `player`, not a level number. Level index 1 uses this vehicle whatever the garage
// selection, so SetupLevel1 and L2startAnim must both go through it.
constexpr int kFixedVehicleOfLevel1 = 5;

// Saturates, so a balance close to the largest int stops there instead of wrapping to a negative
// amount.
void addCash(int amount) {
    PrefsStore::SetInt(keys::TotalCash,
                       engine::math::saturatingAdd(PrefsStore::GetInt(keys::TotalCash), amount));
}
}  // namespace

// ---- shared helpers -----------------------------------------------------------------------

engine::SceneObject& Gamemanager::chosenVehicle() const {
    return flow::entry(player, selections::Garage::_index, "player");
}

// The kept lookup comes first because onFrame asks every frame. The structure version lets it
// notice changes to the scene's objects; the named lookup runs only when it finds no controller.
VehicleController& Gamemanager::controllerOf(engine::SceneObject& vehicle,
                                             const char* field) const {
    if (VehicleController* vc = controller_.of(vehicle, engine().structureVersion())) return *vc;
    return flow::componentOf<VehicleController>(vehicle, field, "VehicleController");
}

ChaseCamera& Gamemanager::chaseCamera() const {
    return flow::componentOf<ChaseCamera>(engine::need(chaseCam, "chaseCam"), "chaseCam",
                                          "ChaseCamera");
}

void Gamemanager::setMusicVolume(float volume) const {
    flow::componentOf<engine::AudioSource>(engine::need(bgm, "bgm"), "bgm", "AudioSource")
        .setVolume(volume);
}

void Gamemanager::placeChosenVehicle(const ObjectList& points, long long index, const char* field) {
    engine::SceneObject& vehicle = chosenVehicle();
    flow::placeAt(vehicle, flow::entry(points, index, field));
}

void Gamemanager::setVehicleDrag(float drag) {
    flow::componentOf<engine::RigidBody>(chosenVehicle(), "player", "RigidBody").drag = drag;
}

// The engine camera sits on the first child of the rig's first child.
void Gamemanager::setChaseCameraView(bool enabled) {
    engine::SceneObject& pivot = flow::childAt(engine::need(chaseCam, "chaseCam"), 0, "chaseCam");
    engine::SceneObject& holder = flow::childAt(pivot, 0, "chaseCam");
    flow::componentOf<engine::Camera>(holder, "chaseCam", "Camera").setEnabled(enabled);
}

// ---- level start --------------------------------------------------------------------------

void Gamemanager::onStart() {
    const int mode = PrefsStore::GetInt(keys::SelectMode);
    if (mode == kModeTwo) {
        Mode02();
        // Stored before the switch below reads it, so this mode starts with the drift behaviour
        // even if SimpleMode saved 2 earlier.
        PrefsStore::SetInt(keys::ModeChange, 1);
        setShown(levelsM2, selections::LevelSelectionM2::LevelNo, "levelsM2", true);
    } else if (mode == kModeOne) {
        // An invalid level number ends the start here: no level is shown, no behaviour is set and
        // the coin label is not written. An invalid mode, by contrast, still goes on to those last
        // two steps.
        if (!mode01()) return;
        setShown(levels, selections::LevelSelection::LevelNo, "levels", true);
    } else {
        engine::log::info("Invalid mode selection.");
    }

    // In mode one this is the choice last saved by DrifrMode or SimpleMode. Any other value leaves
    // the current behaviour and control images alone.
    switch (PrefsStore::GetInt(keys::ModeChange)) {
        case 1:
            SetDriveBehaviorAndControls(VehiclePhysics::BehaviorDrift, true, false);
            break;
        case 2:
            SetDriveBehaviorAndControls(VehiclePhysics::BehaviorSimple, false, true);
            break;
        default:
            break;
    }

    engine::need(totalCoins, "totalCoins").text =
        engine::decimalText(PrefsStore::GetInt(keys::TotalCash));
}

void Gamemanager::Mode01() {
    mode01();
}

// Checks the number before touching anything, so a false return means the scene is unchanged.
// Valid indices are 0 to 4.
bool Gamemanager::mode01() {
    const int n = selections::LevelSelection::LevelNo;
    if (n < 0 || n >= kLevelCount) {
        engine::log::error("Invalid level number: " + std::to_string(n));
        return false;
    }
    setShown(bgm, "bgm", true);
    // The common volume; a case below may override it, as index 0 does with 0.2. Index 2 has no
    // set-up of its own.
    setMusicVolume(0.1f);
    switch (n) {
        case 0:
            setMusicVolume(0.2f);
            break;
        case 1:
            SetupLevel1();
            break;
        case 3:
            SetupLevel3();
            break;
        case 4:
            SetupLevel4();
            break;
        default:
            break;
    }
    UpdateLevelNoText();
    // The routine is named by a string here, so renaming AdsDelay means changing this text as
    // well.
    startRoutine("AdsDelay");
    return true;
}

void Gamemanager::Mode02() {
    const int m = selections::LevelSelectionM2::LevelNo;
    setMusicVolume(0.08f);
    // Level 0 opens with an intro, so its controller and chase camera wait for M2L1Cutscene. Later
    // levels can be driven at once.
    if (m > 0) {
        setShown(ui, "ui", true);
        setShown(chaseCam, "chaseCam", true);
        controllerOf(chosenVehicle(), "player").setEnabled(true);
    }
    chosenVehicle().setActive(true);
    placeChosenVehicle(start_Position1, m, "start_Position1");
    const std::string number = engine::decimalText(m + 1);
    flow::entry(LevelNO, 0, "LevelNO").text = number;
    flow::entry(LevelNO, 1, "LevelNO").text = number;
    startRoutine("AdsDelayM2");
}

void Gamemanager::SetDriveBehaviorAndControls(int behaviorMode, bool raceControlActive,
                                              bool driftControlActive) {
    VehiclePhysics::SetBehavior(behaviorMode);
    setShown(controlimg, 0, "controlimg", raceControlActive);
    setShown(controlimg, 1, "controlimg", driftControlActive);
}

void Gamemanager::DrifrMode() {
    PrefsStore::SetInt(keys::ModeChange, 1);
    VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorDrift);
}

// The stored 2 is what onStart reads back, so the choice survives a reload in mode one; Mode02
// levels overwrite it with 1.
void Gamemanager::SimpleMode() {
    PrefsStore::SetInt(keys::ModeChange, 2);
    VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorSimple);
}

// Prepares level index 1, which the player sees as level 2. The vehicle is shown and placed, but
// its controller is not enabled here; L2startAnim does that when the intro ends.
void Gamemanager::SetupLevel1() {
    setShown(navigationn, "navigationn", true);
    setShown(chaseCam, "chaseCam", true);
    ChaseCamera& cam = chaseCamera();
    cam.distance = 8;
    cam.height = 2;
    cam.pitch = 18;
    // The level's own intro camera is in use until its intro ends.
    setChaseCameraView(false);
    setShown(insts, 0, "insts", true);
    engine::SceneObject& vehicle = flow::entry(player, kFixedVehicleOfLevel1, "player");
    vehicle.setActive(true);
    flow::placeAt(vehicle, flow::entry(start_Position, 1, "start_Position"));
}

// For level index 3. The music object hidden here comes back in L4Cutscene.
void Gamemanager::SetupLevel3() {
    setShown(bgm, "bgm", false);
    setShown(l4_building, "l4_building", false);
    engine().service<engine::RenderSettings>().skybox = engine::need(skyboxx, 1, "skyboxx");
    engine::need(li8, "li8").color = engine::Color::fromBytes(110, 110, 110, 110);
    const float grey = 0.3529412f;  // 90 of 255
    engine().service<engine::RenderSettings>().ambientLight = engine::Color(grey, grey, grey, grey);
}

// For level index 4, which needs no later hand-over: camera, vehicle and controller are all
// switched on here.
void Gamemanager::SetupLevel4() {
    setShown(navigationn, "navigationn", true);
    setShown(chaseCam, "chaseCam", true);
    setShown(insts, 2, "insts", true);
    engine::SceneObject& vehicle = chosenVehicle();
    vehicle.setActive(true);
    controllerOf(vehicle, "player").setEnabled(true);
    placeChosenVehicle(start_Position, selections::LevelSelection::LevelNo, "start_Position");
}

// Selections count from 0 and labels from 1, so index 0 reads "1" on both labels.
void Gamemanager::UpdateLevelNoText() {
    const std::string number = engine::decimalText(selections::LevelSelection::LevelNo + 1);
    flow::entry(LevelNO, 0, "LevelNO").text = number;
    flow::entry(LevelNO, 1, "LevelNO").text = number;
}

engine::Routine Gamemanager::AdsDelay() {
    AdService::HideAllBanners();
    co_await WaitSeconds{1};
    AdService::ShowBannerTopLeft();
}

engine::Routine Gamemanager::AdsDelayM2() {
    AdService::HideAllBanners();
    co_await WaitSeconds{1};
    AdService::ShowAdaptiveBannerTop();
}

// The vehicle's third child is switched on once the speed passes 10, and slowing down does not
// switch it off again. The child is found by position, so reordering the vehicle's children
// changes what appears.
void Gamemanager::onFrame() {
    engine::SceneObject& vehicle = chosenVehicle();
    if (controllerOf(vehicle, "player").speed() > 10)
        flow::childAt(vehicle, 2, "player").setActive(true);
}

// Stores 1 for the steering wheel, where Touch stores 0, and applies the choice at once.
void Gamemanager::Steering() {
    PrefsStore::SetInt(keys::MyControl, 1);
    VehiclePhysics::SetMobileController(VehiclePhysics::ControllerSteeringWheel);
}

void Gamemanager::Touch() {
    PrefsStore::SetInt(keys::MyControl, 0);
    VehiclePhysics::SetMobileController(VehiclePhysics::ControllerTouchButtons);
}

void Gamemanager::BgmVolume() {
    setMusicVolume(0.4f);
}

// ---- finish sequences ---------------------------------------------------------------------

engine::Routine Gamemanager::LevelFinish() {
    co_await WaitSeconds{2};
    setShown(fade_panel0, "fade_panel0", true);
    co_await WaitSeconds{2};
    setMusicVolume(0.1f);
    setShown(panels, 0, "panels", true);
}

// The fade comes up after 3 s and covers the screen for 2 s, then the driving camera gives way to
// the finish scene in one step.
engine::Routine Gamemanager::L1Finish() {
    co_await WaitSeconds{3};
    setShown(fade_panel0, "fade_panel0", true);
    co_await WaitSeconds{2};
    setShown(chaseCam, "chaseCam", false);
    setShown(fade_panel0, "fade_panel0", false);
    setShown(finishscene, 0, "finishscene", true);
    // addCash changes only the store. This label stays blank until onStart next writes the
    // balance.
    engine::need(totalCoins, "totalCoins").text.clear();
    addCash(1000);
    engine::need(coins, "coins").text = engine::formatNumber(TotalScoreBonus, "0") + "$";
}

engine::Routine Gamemanager::L2Finish() {
    co_await WaitSeconds{2};
    setShown(fade_panel0, "fade_panel0", true);
    co_await WaitSeconds{2};
    setShown(chaseCam, "chaseCam", false);
    setShown(move_btn, 0, "move_btn", true);
    setShown(fade_panel0, "fade_panel0", false);
    setShown(finishscene, 1, "finishscene", true);
}

// Counted from the call, the fade comes at 2 s, the finish scene at 4 s and the panel at 10 s,
// which gives the scene 6 s on screen.
engine::Routine Gamemanager::L5Finish() {
    co_await WaitSeconds{2};
    setShown(fade_panel0, "fade_panel0", true);
    co_await WaitSeconds{2};
    setShown(chaseCam, "chaseCam", false);
    setShown(fade_panel0, "fade_panel0", false);
    setShown(finishscene, 5, "finishscene", true);
    co_await WaitSeconds{6};
    setMusicVolume(0.1f);
    setShown(panels, 0, "panels", true);
}

// ---- pause and leaving --------------------------------------------------------------------

// Pausing stops nothing: the panels come up and a high drag brakes the chosen vehicle.
void Gamemanager::PauseGmae() {
    setShown(panels, 1, "panels", true);
    setShown(panels, 2, "panels", true);
    setVehicleDrag(5);
}

void Gamemanager::ResumeGmae() {
    if (PrefsStore::GetInt(keys::SelectMode) == kModeOne) startRoutine("ResumeAdsDelay");
    setShown(panels, 1, "panels", false);
    // A fixed value: the drag the vehicle had before the pause is not remembered.
    setVehicleDrag(0.01f);
}

engine::Routine Gamemanager::ResumeAdsDelay() {
    setShown(panels, 1, "panels", true);
    co_await WaitSeconds{0.5};
    AdService::ShowBannerTopLeft();
}

void Gamemanager::Restart() {
    engine().loadScene(engine().sceneIndex());
}

void Gamemanager::GarageScene() {
    engine().loadScene("Garage");
}

void Gamemanager::Homme() {
    AdService::HideAllBanners();
    // Leaves a second between hiding the banners and loading the scene. HomeDelay is named by a
    // string, so the two must be renamed together.
    invoke("HomeDelay", 1);
}

void Gamemanager::HomeDelay() {
    engine().loadScene("Loading 1");
}

// Works through a pointer so both modes share one path. With five levels, index 3 becomes 4 and
// the scene reloads for onStart to pick up; from index 4 the loading scene follows instead.
void Gamemanager::next() {
    const int mode = PrefsStore::GetInt(keys::SelectMode);
    int* selection = nullptr;
    size_t count = 0;
    if (mode == kModeOne) {
        selection = &selections::LevelSelection::LevelNo.get();
        count = levels.size();
    } else if (mode == kModeTwo) {
        selection = &selections::LevelSelectionM2::LevelNo.get();
        count = levelsM2.size();
    } else {
        return;
    }
    // The count is cast before subtracting: an empty list gives -1 and leads to the loading scene,
    // where an unsigned 0 - 1 would wrap to a huge limit.
    if (*selection < static_cast<int>(count) - 1) {
        ++*selection;
        engine().loadScene(engine().sceneIndex());
    } else {
        engine().loadScene("Loading 1");
    }
}

// ---- intros and hand-over -----------------------------------------------------------------

void Gamemanager::L1Cutscene() {
    engine().setTimeScale(1);
    startRoutine(L1CutsceneFading());
}

// Waits 0.8 s for the fade to come up, then swaps intro for level behind it and lifts it 0.2 s
// later. The vehicle appears without its controller being enabled, since the player starts on
// foot; L1player_Level enables it.
engine::Routine Gamemanager::L1CutsceneFading() {
    setShown(fade_panel2, "fade_panel2", true);
    co_await WaitSeconds{0.8};
    setShown(third_person, "third_person", true);
    setShown(navigationn, "navigationn", true);
    setShown(drift_Canvas, "drift_Canvas", true);
    chosenVehicle().setActive(true);
    setShown(choor, 0, "choor", true);
    placeChosenVehicle(start_Position, 0, "start_Position");
    setShown(cutScene, 0, "cutScene", false);
    setShown(bgm, "bgm", true);
    co_await WaitSeconds{0.2};
    setMusicVolume(0.6f);
    setShown(fade_panel2, "fade_panel2", false);
}

void Gamemanager::L1Skip() {
    setShown(fade_panel, "fade_panel", true);
    startRoutine(DelayL1Skip());
}

// The skipped version of L1CutsceneFading's hand-over, under a different fade panel and with the
// music volume left as it is. A change to the start position or to the objects shown usually
// belongs in both.
engine::Routine Gamemanager::DelayL1Skip() {
    co_await WaitSeconds{0.5};
    setShown(third_person, "third_person", true);
    setShown(navigationn, "navigationn", true);
    chosenVehicle().setActive(true);
    setShown(choor, 0, "choor", true);
    placeChosenVehicle(start_Position, 0, "start_Position");
    setShown(cutScene, 0, "cutScene", false);
    setShown(bgm, "bgm", true);
    co_await WaitSeconds{0.5};
    setShown(fade_panel, "fade_panel", false);
}

// The change from walking to driving: the chase camera and controller come on and the on-foot
// character goes.
void Gamemanager::L1player_Level() {
    setShown(navigationn, "navigationn", true);
    setShown(fade_panel, "fade_panel", true);
    setShown(chaseCam, "chaseCam", true);
    controllerOf(chosenVehicle(), "player").setEnabled(true);
    setShown(third_person, "third_person", false);
}

// Completes SetupLevel1 by turning the chase view back on. It enables the fixed vehicle rather
// than the garage choice, because that is the one placed in this level.
void Gamemanager::L2startAnim() {
    setShown(start_cams, 0, "start_cams", false);
    setShown(ui, "ui", true);
    setMusicVolume(1);
    setChaseCameraView(true);
    controllerOf(flow::entry(player, kFixedVehicleOfLevel1, "player"), "player").setEnabled(true);
}

// Ends the intro with the character on foot and the chosen vehicle parked at the start position of
// the current level index. Its controller is not enabled here.
void Gamemanager::L3Cutscene() {
    setShown(insts, 1, "insts", true);
    setShown(bgm, "bgm", true);
    setMusicVolume(0.1f);
    setShown(cutScene, 1, "cutScene", false);
    setShown(finishscene, 2, "finishscene", false);
    setShown(finishscene, 3, "finishscene", true);
    setShown(third_person, "third_person", true);
    chosenVehicle().setActive(true);
    setShown(navigationn, "navigationn", true);
    setShown(arrow, 0, "arrow", true);
    placeChosenVehicle(start_Position, selections::LevelSelection::LevelNo, "start_Position");
}

// Resets the time scale itself, so a speeded-up intro cannot carry over into play even when the
// caller has not reset it.
void Gamemanager::L4Cutscene() {
    engine().setTimeScale(1);
    setShown(bgm, "bgm", true);
    setMusicVolume(1);
    setShown(third_person, "third_person", true);
    chosenVehicle().setActive(true);
    setShown(navigationn, "navigationn", true);
    setShown(cutScene, 1, "cutScene", false);
    setShown(finishscene, 4, "finishscene", true);
    setShown(arrow, 1, "arrow", true);
    setShown(l4skipbtn, "l4skipbtn", false);
    placeChosenVehicle(start_Position, selections::LevelSelection::LevelNo, "start_Position");
}

// Switches on the controller and chase camera that Mode02 holds back for level 0, then replaces
// the intro camera and starts showing the count.
void Gamemanager::M2L1Cutscene() {
    controllerOf(chosenVehicle(), "player").setEnabled(true);
    setShown(chaseCam, "chaseCam", true);
    setShown(m2_Cams, 0, "m2_Cams", false);
    setShown(counting, "counting", true);
}
