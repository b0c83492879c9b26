// What the demo benchmarks share: a fresh run's process-wide state and the game's build list.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/types.h"
#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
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

// A new player with 1,500 coins, every selection at 0, a seeded random.
inline void freshRun() {
    app::registerAllTypes();
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    engine::PrefsStore::SetInt("TotalCash", 1500);
    Garage::_index = 0;
    LevelSelection::LevelNo = 0;
    LevelSelectionM2::LevelNo = 0;
    AdService::reset();
    VehiclePhysics::reset();
    DemoDriver::reset();
    engine::seedRandom(0);
}

}  // namespace benchdemo
