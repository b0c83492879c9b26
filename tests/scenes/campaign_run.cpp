/*
 * Builds the scenes and waits the campaign tests share. buildList() puts the real sample scene
 * between two stubs that load nothing and report success, and runUntil() steps the engine by kDt
 * until a condition holds.
 */
#include "campaign_run.h"

#include <memory>
#include <stdexcept>

#include "app/types.h"
#include "platform/scene/scene_loader.h"
#include "support/fresh_session.h"

namespace scenetest {

std::filesystem::path sampleSceneFile() {
    return std::filesystem::path(GS_SOURCE_DIR) / "scenes" / "sample_scene.json";
}

void registerGameTypes() {
    app::registerAllTypes(testsupport::session().types());
}

CaseSession::CaseSession() {
    app::registerAllTypes(session.types());
}

std::vector<engine::BuildEntry> buildList() {
    auto stub = [](engine::Engine&, std::string&) { return true; };
    return {{"Garage", stub},
            {"SampleScene", engine::sceneFileSource(sampleSceneFile())},
            {"Loading 1", stub}};
}

bool runUntil(engine::Engine& e, const std::function<bool()>& done, double limit) {
    // The limit is measured on the engine's scaled clock, so at time scale 0 only the condition
    // can end the loop.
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
