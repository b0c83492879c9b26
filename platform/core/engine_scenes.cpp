// The scene switcher: the build list, loads asked by name or index (they take effect at the
// start of the next frame; the last request wins), loads at once, and scenes built in code.
#include "platform/core/engine.h"
#include "platform/core/engine_internal.h"

namespace engine {

using core_detail::describe;
using core_detail::guarded;

// --- Scenes --------------------------------------------------------------------------------

void Engine::setBuildList(std::vector<BuildEntry> list) {
    buildList_ = std::move(list);
}

void Engine::loadScene(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) {
            pendingLoad_ = LoadRequest{buildList_[i].name, static_cast<int>(i)};
            return;
        }
    log::error("scene '" + std::string(name) + "' is not in the build list");
}

void Engine::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(buildList_.size())) {
        log::error("scene index " + std::to_string(index) + " is not in the build list");
        return;
    }
    pendingLoad_ = LoadRequest{buildList_[index].name, index};
}

bool Engine::loadSceneNow(std::string_view name) {
    loadScene(name);
    if (!pendingLoad_) return false;
    switchScene();
    return lastLoadOk_ && sceneName_ == name;
}

void Engine::clearScene(bool keepSurvivors) {
    // Every object that does not survive: hide, removal steps, then free.
    std::vector<SceneObject*> doomed;
    for (auto& r : roots_)
        if (!(keepSurvivors && r->survives_) && !r->removed_) doomed.push_back(r.get());
    for (SceneObject* o : doomed) retire(*o);
    freeRetired();
    removals_.erase(
        std::remove_if(removals_.begin(), removals_.end(),
                       [](const PendingRemoval& r) { return !r.object && !r.component; }),
        removals_.end());
}

void Engine::switchScene() {
    LoadRequest req = *pendingLoad_;
    pendingLoad_.reset();
    const BuildEntry* entry = (req.index >= 0 && req.index < static_cast<int>(buildList_.size()))
                                  ? &buildList_[req.index]
                                  : nullptr;
    if (!entry) return;
    SceneSource source = entry->source;  // the source may replace the build list
    lastLoadOk_ = true;
    buildScene(
        req.name,
        [&](Engine& e) {
            std::string error;
            if (!source || !source(e, error)) {
                lastLoadOk_ = false;
                log::error("scene '" + req.name +
                           "' failed to load: " + (error.empty() ? "no source" : error));
            }
        },
        req.index);
}

void Engine::buildScene(std::string name, const std::function<void(Engine&)>& build,
                        int buildIndex) {
    const Phase saved = phase_;
    phase_ = Phase::SceneSwitch;
    clearScene(true);
    eachSystem([&](System& s) { s.sceneChanged(*this); });
    sceneName_ = std::move(name);
    sceneIndex_ = buildIndex;
    ++sceneLoads_;
    if (loadHistory_.size() >= kMaxLoadRecords) {  // drop a tenth at once: cheap on average
        const size_t drop = kMaxLoadRecords / 10;
        loadHistory_.erase(loadHistory_.begin(), loadHistory_.begin() + drop);
        droppedLoadRecords_ += drop;
    }
    loadHistory_.push_back({time_.time, time_.realTime, sceneName_});

    const size_t firstNew = roots_.size();
    building_ = true;
    try {
        build(*this);
    } catch (const std::exception& e) {
        log::error("building scene '" + sceneName_ + "' failed: " + e.what());
    }
    building_ = false;
    // Creation and on-enable steps of the whole new scene, before any start-up.
    std::vector<SceneObject*> fresh;
    for (size_t i = firstNew; i < roots_.size(); ++i) fresh.push_back(roots_[i].get());
    // The whole new scene is active before its first creation step, as after a real load.
    for (SceneObject* o : fresh)
        if (!o->removed_ && o->activeSelf_) markActive(*o);
    for (SceneObject* o : fresh) enablePass(*o);
    eachSystem([&](System& s) { s.sceneBuilt(*this); });
    roomDue_ = true;  // at the next frame's start: a build may happen while a list is walked
    phase_ = saved;
}

}  // namespace engine
