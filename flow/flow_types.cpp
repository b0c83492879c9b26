/*
 * Describes the flow components to the engine's type registry, so that they can be reached by
 * name. Each registerType call opens a builder for one class, and the chained calls attach its
 * public data as fields, its callable methods as ops and, for the timer, a computed value as
 * state. The strings are the link between names used elsewhere and the C++ members, so both sides
 * have to change together. The included platform and vehicle headers supply full types that the
 * component headers only forward-declare, such as Light and TextLabel.
 */
#include "flow/flow_types.h"

#include "flow/AnimationsEvent.h"
#include "flow/FreeDrive.h"
#include "flow/Gamemanager.h"
#include "flow/GearReadout.h"
#include "flow/MainPlayer.h"
#include "flow/MyThirdPerson.h"
#include "flow/Splash.h"
#include "flow/Timmmer.h"
#include "flow/movvver.h"
#include "flow/speedd.h"
#include "flow/stationDoor.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry_builder.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/render/light.h"
#include "platform/render/render_codecs.h"
#include "platform/ui/text_label.h"
#include "vehicle/CarController.h"
#include "vehicle/DriftManager.h"
#include "vehicle/camshake.h"

// Each string repeats the spelling of its member, odd spellings included. The compiler checks the
// member pointer but not the string, so a mistyped string still builds and shows up only when
// something looks the name up. A new public field or method stays unknown to the registry until it
// gets a line here.
void registerFlowTypes(engine::TypeRegistry& registry) {
    using engine::registerType;
    using G = Gamemanager;

    // Only the methods called by name are listed. The engine reaches onStart as a virtual
    // override, so it needs no entry, and the same holds for the frame and trigger hooks of the
    // other components.
    registerType<Splash>(registry, "Splash")
        .op("Delay", &Splash::Delay)
        .op("DelayScene", &Splash::DelayScene);

    // MainPlayer starts LevelFinish, L1Finish, L2Finish and L5Finish by these strings, so renaming
    // one of them means changing the call there too. The private members and the static instance
    // pointer are left out, as are helpers such as chosenVehicle and setMusicVolume, which other
    // components call directly in C++.
    registerType<G>(registry, "Gamemanager")
        .field("player", &G::player)
        .field("levels", &G::levels)
        .field("levelsM2", &G::levelsM2)
        .field("cutScene", &G::cutScene)
        .field("start_Position", &G::start_Position)
        .field("start_Position1", &G::start_Position1)
        .field("choor", &G::choor)
        .field("finishscene", &G::finishscene)
        .field("panels", &G::panels)
        .field("insts", &G::insts)
        .field("start_cams", &G::start_cams)
        .field("move_btn", &G::move_btn)
        .field("arrow", &G::arrow)
        .field("m2_Cams", &G::m2_Cams)
        .field("finishPosM2", &G::finishPosM2)
        .field("controlimg", &G::controlimg)
        .field("chaseCam", &G::chaseCam)
        .field("chaseCanvas", &G::chaseCanvas)
        .field("drift_Canvas", &G::drift_Canvas)
        .field("ui", &G::ui)
        .field("fade_panel", &G::fade_panel)
        .field("fade_panel0", &G::fade_panel0)
        .field("fade_panel1", &G::fade_panel1)
        .field("fade_panel2", &G::fade_panel2)
        .field("navigationn", &G::navigationn)
        .field("third_person", &G::third_person)
        .field("bgm", &G::bgm)
        .field("l4_building", &G::l4_building)
        .field("counting", &G::counting)
        .field("l4skipbtn", &G::l4skipbtn)
        .field("engine_Start", &G::engine_Start)
        .field("skyboxx", &G::skyboxx)
        .field("li8", &G::li8)
        .field("TotalScoreBonus", &G::TotalScoreBonus)
        .field("LerpSpeed", &G::LerpSpeed)
        .field("ScoreBonus", &G::ScoreBonus)
        .field("coins", &G::coins)
        .field("totalCoins", &G::totalCoins)
        .field("chekpoint", &G::chekpoint)
        .field("coin_Sound", &G::coin_Sound)
        .field("LevelNO", &G::LevelNO)
        // Level start (SetDriveBehaviorAndControls takes three arguments, so only code calls it).
        .op("Mode01", &G::Mode01)
        .op("Mode02", &G::Mode02)
        .op("DrifrMode", &G::DrifrMode)
        .op("SimpleMode", &G::SimpleMode)
        .op("SetupLevel1", &G::SetupLevel1)
        .op("SetupLevel3", &G::SetupLevel3)
        .op("SetupLevel4", &G::SetupLevel4)
        .op("UpdateLevelNoText", &G::UpdateLevelNoText)
        .op("AdsDelay", &G::AdsDelay)
        .op("AdsDelayM2", &G::AdsDelayM2)
        .op("Steering", &G::Steering)
        .op("Touch", &G::Touch)
        .op("BgmVolume", &G::BgmVolume)
        // Finish sequences.
        .op("LevelFinish", &G::LevelFinish)
        .op("L1Finish", &G::L1Finish)
        .op("L2Finish", &G::L2Finish)
        .op("L5Finish", &G::L5Finish)
        // Pause and leaving.
        .op("PauseGmae", &G::PauseGmae)
        .op("ResumeGmae", &G::ResumeGmae)
        .op("ResumeAdsDelay", &G::ResumeAdsDelay)
        .op("Restart", &G::Restart)
        .op("GarageScene", &G::GarageScene)
        .op("Homme", &G::Homme)
        .op("HomeDelay", &G::HomeDelay)
        .op("next", &G::next)
        // Intros.
        .op("L1Cutscene", &G::L1Cutscene)
        .op("L1CutsceneFading", &G::L1CutsceneFading)
        .op("L1Skip", &G::L1Skip)
        .op("DelayL1Skip", &G::DelayL1Skip)
        .op("L1player_Level", &G::L1player_Level)
        .op("L2startAnim", &G::L2startAnim)
        .op("L3Cutscene", &G::L3Cutscene)
        .op("L4Cutscene", &G::L4Cutscene)
        .op("M2L1Cutscene", &G::M2L1Cutscene);

    // FinishM2Delay is also started directly from enterFinishM2, a path that does not use this
    // name. The finishLevel flag is not exposed, and the private enter handlers run only through
    // onTriggerEnter.
    registerType<MainPlayer>(registry, "MainPlayer")
        .field("gamee", &MainPlayer::gamee)
        .op("FinishM2Delay", &MainPlayer::FinishM2Delay);

    // The running total is private, so it is published as state through a lambda over its getter,
    // which gives a value to read but no member to write. UpdateLevelTimer takes the seconds as
    // its one argument, so whoever calls the op has to supply a number.
    registerType<Timmmer>(registry, "Timmmer")
        .field("timer", &Timmmer::timer)
        .field("timmer", &Timmmer::timmer)
        .state("totalTime", [](const Timmmer& t) { return t.totalTime(); })
        .op("UpdateLevelTimer", &Timmmer::UpdateLevelTimer);

    // Here L1Skip is a field, while on Gamemanager the same string names an op; the two do not
    // clash because names belong to the type they are registered on. SkipL1 and L1SkipBtn are
    // separate ops, so take care not to mix up the three.
    registerType<AnimationsEvent>(registry, "AnimationsEvent")
        .field("gamee", &AnimationsEvent::gamee)
        .field("L1Skip", &AnimationsEvent::L1Skip)
        .op("Leve101", &AnimationsEvent::Leve101)
        .op("SkipL1", &AnimationsEvent::SkipL1)
        .op("Leve103", &AnimationsEvent::Leve103)
        .op("Leve104", &AnimationsEvent::Leve104)
        .op("M2Level1", &AnimationsEvent::M2Level1)
        .op("FinishGame", &AnimationsEvent::FinishGame)
        .op("FastSpeed", &AnimationsEvent::FastSpeed)
        .op("NormalSpeed", &AnimationsEvent::NormalSpeed)
        .op("L1SkipBtn", &AnimationsEvent::L1SkipBtn)
        .op("L4SkipBtn", &AnimationsEvent::L4SkipBtn);

    // This reference is spelled with three e's at the end, unlike the gamee of MainPlayer and
    // AnimationsEvent, so the strings are not interchangeable.
    registerType<MyThirdPerson>(registry, "MyThirdPerson").field("gameee", &MyThirdPerson::gameee);

    registerType<stationDoor>(registry, "stationDoor")
        .field("prisoners", &stationDoor::prisoners)
        .field("completePanel", &stationDoor::completePanel)
        .field("inst", &stationDoor::inst)
        .op("Dealy0", &stationDoor::Dealy0);

    registerType<speedd>(registry, "speedd").field("barreier", &speedd::barreier);

    // Registered with no fields or ops: the type is known by name, but this entry offers nothing
    // to set or call.
    registerType<movvver>(registry, "movvver");

    // The reversing flag is left out because apply works it out afresh from the car at start and
    // in every late frame, so there is nothing to set from outside.
    registerType<GearReadout>(registry, "GearReadout")
        .field("car", &GearReadout::car)
        .field("gear", &GearReadout::gear)
        .field("reverse", &GearReadout::reverse);
    // Restart exists on Gamemanager as well, so a caller has to address the right component and
    // not just the name.
    registerType<FreeDrive>(registry, "FreeDrive")
        .field("drift", &FreeDrive::drift)
        .field("bestText", &FreeDrive::bestText)
        .field("hud", &FreeDrive::hud)
        .field("pausePanel", &FreeDrive::pausePanel)
        .field("followCamera", &FreeDrive::followCamera)
        .field("shake", &FreeDrive::shake)
        .field("hardHit", &FreeDrive::hardHit)
        .field("shakeDistance", &FreeDrive::shakeDistance)
        .field("menuScene", &FreeDrive::menuScene)
        .op("Pause", &FreeDrive::Pause)
        .op("Resume", &FreeDrive::Resume)
        .op("Restart", &FreeDrive::Restart)
        .op("Leave", &FreeDrive::Leave);
}
