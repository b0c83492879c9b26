// Gamemanager: the campaign scene's controller.
//
// The campaign scene holds every level of both modes, all player vehicles and all cutscene
// objects, most of them hidden. At start-up the controller reads the stored mode, brings the
// selected level and the chosen vehicle to life, applies the stored driving behaviour, sets
// the music, the level number and the coin balance, and starts the banner routine. It also
// carries the in-level buttons (behaviour, controls, pause, resume, restart, next level,
// leaving), the finish sequences started by MainPlayer, and the operations that end the
// intro cutscenes and hand over from walking to driving.
//
// Levels are numbered by their 0-based index; the player sees index + 1. The chosen vehicle
// is `player` entry Garage::_index. Every list entry a step needs must be in the scene: a
// missing one ends that step with an error line naming the field, and the game goes on.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/material.h"

namespace engine {
class AudioSource;
class Light;
class TextLabel;
}  // namespace engine
class VehicleController;
class ChaseCamera;

class Gamemanager : public engine::Component {
  public:
    using ObjectRef = engine::Ref<engine::SceneObject>;
    using ObjectList = std::vector<ObjectRef>;

    ObjectList player;           // vehicles, by Garage::_index; entry 5 also drives level 1
    ObjectList levels;           // mode-1 level roots, by LevelSelection::LevelNo (5)
    ObjectList levelsM2;         // mode-2 level roots, by LevelSelectionM2::LevelNo
    ObjectList cutScene;         // 0: intro of level 0; 1: intro hidden by levels 2 and 3
    ObjectList start_Position;   // mode-1 start points (0; 1 = fixed vehicle of level 1; 2..4)
    ObjectList start_Position1;  // mode-2 start points, by LevelSelectionM2::LevelNo
    ObjectList choor;
    ObjectList finishscene;  // 0, 1, 5: finish scenes of levels 0, 1, 4; 2, 3, 4: intros
    ObjectList panels;       // 0: level complete; 1: pause; 2: shown with pause
    ObjectList insts;        // instructions
    ObjectList start_cams;
    ObjectList move_btn;
    ObjectList arrow;
    ObjectList m2_Cams;
    ObjectList finishPosM2;  // mode-2 finish glide targets, by LevelSelectionM2::LevelNo
    ObjectList controlimg;   // 0: race controls overlay; 1: drift controls overlay
    ObjectRef chaseCam;      // chase camera rig; camera on first child of first child
    ObjectRef chaseCanvas;
    ObjectRef drift_Canvas;
    ObjectRef ui;  // driving HUD
    ObjectRef fade_panel, fade_panel0, fade_panel1, fade_panel2;
    ObjectRef navigationn;
    ObjectRef third_person;  // the on-foot character
    ObjectRef bgm;           // music object (its AudioSource is the music)
    ObjectRef l4_building;
    ObjectRef counting;
    ObjectRef l4skipbtn;
    ObjectRef engine_Start;
    std::vector<engine::MaterialPtr> skyboxx;
    engine::Ref<engine::Light> li8;
    float TotalScoreBonus = 0;
    float LerpSpeed = 0;
    float ScoreBonus = 0;
    engine::Ref<engine::TextLabel> coins;
    engine::Ref<engine::TextLabel> totalCoins;
    engine::Ref<engine::AudioSource> chekpoint;
    engine::Ref<engine::AudioSource> coin_Sound;
    std::vector<engine::Ref<engine::TextLabel>> LevelNO;
    static inline Gamemanager* instance = nullptr;  // kept for scenes; never set or read

    // --- Level start ---
    void onStart() override;  // the start sequence
    void Mode01();
    void Mode02();
    void SetDriveBehaviorAndControls(int behaviorMode, bool raceControlActive,
                                     bool driftControlActive);
    void DrifrMode();
    void SimpleMode();
    void SetupLevel1();
    void SetupLevel3();
    void SetupLevel4();
    void UpdateLevelNoText();
    engine::Routine AdsDelay();
    engine::Routine AdsDelayM2();
    void onFrame() override;  // speed check of the chosen vehicle
    void Steering();
    void Touch();
    void BgmVolume();

    // --- Finish sequences ---
    engine::Routine LevelFinish();
    engine::Routine L1Finish();
    engine::Routine L2Finish();
    engine::Routine L5Finish();

    // --- Pause and leaving ---
    void PauseGmae();
    void ResumeGmae();
    engine::Routine ResumeAdsDelay();
    void Restart();
    void GarageScene();
    void Homme();
    void HomeDelay();
    void next();

    // --- Intros and hand-over ---
    void L1Cutscene();
    engine::Routine L1CutsceneFading();
    void L1Skip();
    engine::Routine DelayL1Skip();
    void L1player_Level();
    void L2startAnim();
    void L3Cutscene();
    void L4Cutscene();
    void M2L1Cutscene();

    // Shared by the components of the campaign.
    engine::SceneObject& chosenVehicle() const;
    VehicleController& controllerOf(engine::SceneObject& vehicle, const char* field) const;
    ChaseCamera& chaseCamera() const;
    void setMusicVolume(float volume) const;

  private:
    mutable engine::KeptComponent<VehicleController>
        controller_;  // asked every frame while driving
    // Mode-1 set-up; false when the level number is invalid (the start sequence stops).
    bool mode01();
    void placeChosenVehicle(const ObjectList& points, long long index, const char* field);
    void setVehicleDrag(float drag);
    void setChaseCameraView(bool enabled);

    ObjectRef smokeeee;
};
