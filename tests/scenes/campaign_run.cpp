#include "campaign_run.h"

#include <memory>
#include <stdexcept>

#include "app/types.h"
#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"

namespace scenetest {

std::filesystem::path sampleSceneFile() {
    return std::filesystem::path(GS_SOURCE_DIR) / "scenes" / "sample_scene.json";
}

void resetProcess() {
    app::registerAllTypes();
    engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    Garage::_index = 0;
    LevelSelection::LevelNo = 0;
    LevelSelectionM2::LevelNo = 0;
    AdService::reset();
    VehiclePhysics::reset();
    DemoDriver::reset();
}

std::vector<engine::BuildEntry> buildList() {
    auto stub = [](engine::Engine&, std::string&) { return true; };
    return {{"Garage", stub},
            {"SampleScene", engine::sceneFileSource(sampleSceneFile())},
            {"Loading 1", stub}};
}

bool runUntil(engine::Engine& e, const std::function<bool()>& done, double limit) {
    const double end = e.time().time + limit;
    while (!done()) {
        if (e.time().time >= end) return false;
        e.frame(kDt);
    }
    return true;
}

engine::SceneObject& at(engine::Engine& e, const std::string& path) {
    engine::SceneObject* o = e.findPath(path);
    if (!o) throw std::runtime_error("the scene has no object '" + path + "'");
    return *o;
}

}  // namespace scenetest
