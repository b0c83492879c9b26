/*
 * Builds a playable game in a fixed order and takes it down in reverse. The constructor checks the
 * build list and scene name before it touches the adverts, random source or store, then makes the
 * engine on top of them. First scenes and scenes asked for by name load through loadEntry or
 * loadSceneFile and report errors to the caller; switches made by the engine go through the
 * sources set here and leave their error in sceneFailure_.
 */
#include "app/game_session.h"

#include <ostream>

#include "app/save_notice.h"
#include "app/scenario.h"
#include "app/types.h"
#include "common/progress_keys.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/session.h"
#include "platform/packages/ad_service.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "platform/store/save_lock.h"
#include "settings/SettingsSystem.h"

namespace app {

// An early return leaves engine_ null, so status() must be checked before engine() is used.
// ownSession_ is declared before session_ and so is ready when session_ takes its pointer.
GameSession::GameSession(const GameSetup& setup, std::ostream& err)
    : ownSession_(setup.session ? nullptr : std::make_unique<engine::Session>()),
      session_(setup.session ? setup.session : ownSession_.get()),
      sceneFailure_(std::make_shared<std::string>()) {
    registerAllTypes(session_->types());
    if (!setup.buildList.empty()) {
        std::string error;
        auto entries = engine::readBuildListEntries(setup.buildList, error, setup.sceneFilesLater);
        if (!entries) {
            err << error << "\n";
            status_ = kExitBadScene;
            return;
        }
        entries_ = std::move(*entries);
    }
    // An empty list is an error only when the first scene must come from it, not when a scene file
    // is given or the caller loads later.
    const bool fromList = setup.loadFirstScene && !setup.sceneFile;
    if (fromList && entries_.empty()) {
        err << setup.buildList.string() << ": the build list is empty\n";
        status_ = kExitBadScene;
        return;
    }
    size_t first = 0;
    if (fromList && setup.sceneName) {
        // The list's size stands for "not found"; with duplicate names the last match is kept.
        first = entries_.size();
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].name == *setup.sceneName) first = i;
        if (first == entries_.size()) {
            err << "scene '" << *setup.sceneName << "' is not in " << setup.buildList.string()
                << "\n";
            status_ = kExitBadScript;
            return;
        }
    }

    AdService::reset();
    session_->seedRandom(setup.seed);
    if (setup.store)
        engine::PrefsStore::use(setup.store);
    else if (setup.saveFile && setup.lockSave)
        engine::PrefsStore::use(engine::openSaveStore(*setup.saveFile));
    else if (setup.saveFile)
        engine::PrefsStore::use(std::make_shared<engine::FileStore>(*setup.saveFile));
    else
        engine::PrefsStore::use(std::make_shared<engine::MemoryStore>());
    // Written once the store is installed and before the first scene loads, so that scene already
    // finds the new amount.
    if (setup.coins) engine::PrefsStore::SetInt(keys::TotalCash, *setup.coins);

    engine_ = std::make_unique<engine::Engine>(*session_);
    engine_->service<SaveNotice>();  // the bar that says when progress is not being saved
    engine_->service<engine::Device>().setOpenerEnabled(setup.openLinks);
    engine_->service<SettingsSystem>();  // the player's settings, in force from the first frame
    std::vector<engine::BuildEntry> list;
    for (const auto& e : entries_) {
        auto source = engine::sceneFileSource(e.file);
        // The lambda holds its own copy of the shared pointer and so writes to the same string
        // sceneFailure() returns. Success does not clear it.
        list.push_back(
            {e.name, [source, failure = sceneFailure_](engine::Engine& en, std::string& why) {
                 const bool ok = source(en, why);
                 if (!ok) *failure = why;
                 return ok;
             }});
    }
    engine_->setBuildList(std::move(list));
    if (!setup.loadFirstScene) return;
    std::string error;
    const bool loaded =
        setup.sceneFile ? loadSceneFile(*setup.sceneFile, error) : loadEntry(first, error);
    if (!loaded) {
        err << error << "\n";
        status_ = kExitBadScene;
    }
}

GameSession::~GameSession() {
    // The engine goes while the store is still installed, since components may write as they are
    // removed.
    engine_.reset();
    if (!ownSession_) engine::PrefsStore::use(nullptr);  // the caller's session lives on
}

bool GameSession::loadScene(const std::string& name, std::string& error) {
    // Cleared first, so false with an empty error can mean that no entry has the name.
    error.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return loadEntry(i, error);
    return false;
}

// index must be below entries_.size(); it is not checked here. Position and name go along so the
// engine knows which list entry is playing, which loadSceneFile leaves out.
bool GameSession::loadEntry(size_t index, std::string& error) {
    const auto& entry = entries_[index];
    return engine::loadSceneFile(*engine_, entry.file, error, static_cast<int>(index), entry.name);
}

bool GameSession::loadSceneFile(const std::filesystem::path& file, std::string& error) {
    return engine::loadSceneFile(*engine_, file, error);
}

}  // namespace app
