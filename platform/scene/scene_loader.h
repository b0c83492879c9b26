// Scene files: JSON documents holding a scene's objects, their components and field values.
//
// The format is described in docs/scene-format.md. Field values are read through the type
// registry, so a file may use any registered component type. References are scene paths,
// resolved once every object of the scene exists (objects that survived the last load can be
// named too).
//
// Contract:
// - A document is checked in full before anything is added to the engine: on any error
//   (bad JSON, unknown key, unknown component type or field, wrong value type, bad
//   transform, unresolved reference, limits exceeded) nothing is built and the error text
//   names the file, the object path and the field:
//     garage.json: object 'Canvas/Coins': field 'TextLabel.text': expected text, got a whole number
// - loadSceneFile()/loadScene() replace the current scene only when the document is good; a
//   bad one leaves the current scene untouched.
// - buildSceneObjects() adds a document's objects to a scene that is being built (inside
//   Engine::buildScene or a scene source); the engine runs the creation steps afterwards.
// - Limits on size, nesting and object count keep hostile input from exhausting memory or
//   the stack. Nothing here throws.
// - Templates are kept under the inactive root object "Templates" (a reserved root name), so
//   copies of them start active unless the template itself is marked inactive.
// - Scene files are read, parsed and checked once per process: loadSceneFile() and
//   sceneFileSource() keep each file's parsed document, and that it passed its check, under
//   the file's path, modification time, size and limits; a later load of the same file
//   builds straight from that document (the building pass still checks every value, so a
//   stale verdict can only end in the same clean failure). The kept document is immutable:
//   every load makes its own objects, components and inline assets from it. A file that
//   fails is not kept, so its errors are reported on every load.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/scene_budget.h"

namespace engine {

inline constexpr const char* kTemplatesRoot = "Templates";
inline constexpr int kSceneFormat = 1;

struct SceneLimits {
    size_t maxFileBytes = size_t(64) << 20;
    int maxDepth = 64;       // object nesting; a root object is at depth 1
    int maxJsonDepth = 256;  // brackets in the text, field values included
    size_t maxObjects = budget::kObjects;  // the file's objects and its models' nodes
    // A Model whose file cannot be read fails the document (the scene check); else it is the
    // creation step's error and the object stays without the model.
    bool modelsMustLoad = false;
    friend bool operator==(const SceneLimits&, const SceneLimits&) = default;
};

// A parsed scene file, not yet checked against the registry.
struct SceneDocument {
    std::string file;  // used in messages
    std::string name;  // the document's "name", else the file's stem
    std::shared_ptr<const nlohmann::json> root;
};

std::optional<SceneDocument> readSceneFile(const std::filesystem::path& file, std::string& error,
                                           const SceneLimits& limits = {});
std::optional<SceneDocument> parseSceneText(std::string_view text, std::string file,
                                            std::string& error, const SceneLimits& limits = {});

// Checks a document without building anything (types, fields, values, references).
bool validateScene(Engine& engine, const SceneDocument& doc, std::string& error,
                   const SceneLimits& limits = {});

// Adds the document's objects to the scene being built; checks first, so on error nothing is added.
bool buildSceneObjects(Engine& engine, const SceneDocument& doc, std::string& error,
                       const SceneLimits& limits = {});

// Replaces the current scene with the document's (creation steps run, start-ups queued).
// `sceneName` empty: the document's name. The active scene's index becomes `buildIndex`.
bool loadScene(Engine& engine, const SceneDocument& doc, std::string& error, int buildIndex = -1,
               std::string sceneName = {});
bool loadSceneFile(Engine& engine, const std::filesystem::path& file, std::string& error,
                   int buildIndex = -1, std::string sceneName = {});

// A build-list source that loads `file` each time the scene loads (through the kept form).
SceneSource sceneFileSource(std::filesystem::path file, SceneLimits limits = {});

// The process's kept scene files: how many, and forgetting them all (tests, tools).
size_t keptSceneFileCount();
void forgetKeptSceneFiles();

}  // namespace engine
