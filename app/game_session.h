// GameSession: the game set up to play, the same in every mode (window, offscreen, headless,
// demo, scenario runner, browser).
//
// It runs in an engine::Session (platform/core/session.h) of its own, or in the one the caller
// gives (the scenario runner's, which outlives it). Setting up: every component type
// registered with the session, the build list read (every entry a scene file source,
// remembering why a file failed to load), the advert record cleared, the random source seeded,
// a store installed (the save file, or an empty in-memory store), the starting coins written
// when given, the engine made with web addresses opened or only recorded, and the first scene
// loaded: the named scene of the list, the given scene file, or the list's first scene. When
// the game session ends its engine goes first (components may still write to the store as
// they are removed), then its own session with the store, the adverts and the random source.
//
// status() is kExitOk once set up; otherwise the error went to `err`: kExitBadScene for a
// bad build list or scene file, kExitBadScript for a scene name not in the list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/build_list.h"

namespace engine {
class Engine;
class Session;
class StoreBackend;
}  // namespace engine

namespace app {

struct GameSetup {
    std::filesystem::path buildList;                 // empty: none (a scene file is given)
    std::optional<std::string> sceneName;            // default: the list's first scene
    std::optional<std::filesystem::path> sceneFile;  // start in this file instead
    bool loadFirstScene = true;                      // false: the caller loads (scenario runner)
    bool sceneFilesLater = false;  // the list's other scene files may come later (the page)
    std::optional<std::filesystem::path> saveFile;  // absent: an empty in-memory store
    bool lockSave = true;  // the save is opened as the game's (a second game is kept off it)
    std::shared_ptr<engine::StoreBackend> store;  // given: this store, not the save file
    std::optional<int> coins;                     // the campaign's coins to start with
    uint64_t seed = 0;
    bool openLinks = true;  // false: web addresses are only recorded (offscreen, tests)
    // Run in this one (current while the game is set up, and outliving it); null: its own.
    engine::Session* session = nullptr;
};

class GameSession {
  public:
    GameSession(const GameSetup& setup, std::ostream& err);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    int status() const { return status_; }
    engine::Engine& engine() { return *engine_; }
    engine::Session& session() { return *session_; }
    const std::vector<engine::BuildListEntry>& buildList() const { return entries_; }
    // Set when a scene the game switched to later could not be loaded.
    const std::string& sceneFailure() const { return *sceneFailure_; }

    // The build list's scene of that name: false with the loader's error, or with an empty
    // error when the list has no such scene.
    bool loadScene(const std::string& name, std::string& error);
    bool loadSceneFile(const std::filesystem::path& file, std::string& error);

  private:
    bool loadEntry(size_t index, std::string& error);

    std::unique_ptr<engine::Session> ownSession_;  // before the engine: it outlives it
    engine::Session* session_ = nullptr;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::BuildListEntry> entries_;
    std::shared_ptr<std::string> sceneFailure_;
    int status_ = 0;
};

}  // namespace app
