// What the demo benchmarks and the whole-game tests share: a fresh run's process-wide state,
// the game's build list, and the demo started from the boot screen.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/types.h"
#include "demo/DemoDirector.h"
#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/scene/build_list.h"
#include "platform/store/prefs_store.h"

namespace benchdemo {

inline std::vector<engine::BuildEntry> gameBuildList() {
    std::string error;
    auto list = engine::readBuildList(
        std::filesystem::path(GS_SOURCE_DIR) / "scenes/build_list.json", error);
    if (list.empty()) engine::log::error(error);
    return list;
}

// The driving settings a new session starts with, for a run in the same session.
inline void startingDrivingSettings() {
    VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorSimple);
    VehiclePhysics::SetMobileController(VehiclePhysics::ControllerTouchButtons);
    VehiclePhysics::mobileInput() = {};
}

// What the game keeps, as a fresh start of the app has it, in the current session: the
// registered types, an empty memory store, the cross-scene selections, the packages'
// settings and the demo mode (the random is left as it is).
inline void resetProcess() {
    app::registerAllTypes(engine::Session::current().types());
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    Garage::_index = 0;
    LevelSelection::LevelNo = 0;
    LevelSelectionM2::LevelNo = 0;
    AdService::reset();
    benchdemo::startingDrivingSettings();
    DemoDriver::demoMode = false;
}

// A new player with 1,500 coins, every selection at 0, a seeded random.
inline void freshRun() {
    resetProcess();
    engine::PrefsStore::SetInt("TotalCash", 1500);
    engine::Session::current().seedRandom(0);
}

// The demo director started on the game's build list from the boot screen, with web
// addresses only recorded and the screen's turn followed (no window turns it); `plan` says
// how far it goes. False when the boot screen does not load.
inline bool startDemo(engine::Engine& e, DemoDirector::Plan plan = {}) {
    e.service<engine::Device>().setOpenerEnabled(false);
    e.setBuildList(gameBuildList());
    const bool booted = e.loadSceneNow("Boot");
    plan.followOrientation = true;
    e.service<DemoDirector>().start(plan);
    return booted;
}

}  // namespace benchdemo
