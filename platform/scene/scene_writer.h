// Scene objects as JSON: in the scene-file layout (to save a scene, or to compare one with
// the file it came from; what is written reads back, meshes given as data included) and in
// the fuller form the scenario runner prints.
//
// Field values are written through the type registry, so every registered type prints.
// Reals that hold a single-precision value are written with the shortest text that reads
// back to the same float (0.1, not 0.10000000149011612).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Component;
class Engine;
class SceneObject;

// One object and its subtree in the scene-file layout.
nlohmann::json objectToSceneJson(const SceneObject& object);
// The current scene as a scene-file document ("Templates" children become "templates").
nlohmann::json sceneToJson(const Engine& engine);

// What the runner prints for an object: identity, both active flags, local and world pose,
// components with their fields (and, apart, their registered run-time state), the names of
// its children. A mesh given as data shows as {name, vertices, triangles}.
nlohmann::json describeObject(const SceneObject& object);
// {"type": ..., "enabled": ..., "fields": {...}, "state": {...}} ("state" only for types
// that register some)
nlohmann::json describeComponent(const Component& component);

// Rewrites reals that are exact floats with their shortest float text, in place.
void tidyNumbers(nlohmann::json& value);

}  // namespace engine
