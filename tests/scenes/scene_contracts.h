// Checks of the game's scene files, shared by the scene tests of this folder.
//
// A scene is loaded from scenes/ into an engine exactly as the game loads it (full validation
// first). The checks then read the live scene and return readable problems, one per line, so
// a test can EXPECT that the list is empty and see every fault at once:
// - wiring(): every wired call (buttons and any other component field holding bindings) names
//   an existing object, a component there that has the operation, and an argument the
//   operation can take; a "Play" on an AnimationPlayer names one of its clips. Every
//   animation event names an operation some component of the player's object has; every
//   track names an existing object and a property that exists there; every animator binding
//   names a clip of the object's player.
// - emptyListEntries(): list fields holding empty references.
// - unsetFields(): named fields left empty (null reference, empty list or text).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace scenecheck {

std::filesystem::path scenesDir();

// Registers every game type once, then loads scenes/<file> as the scene `name`; the loader's
// error text, or empty on success. Start-ups run with the next frame.
std::string load(engine::Engine& e, const std::string& file, const std::string& name);

// A build-list entry that loads scenes/<file>.
engine::BuildEntry fileEntry(const std::string& name, const std::string& file);

std::vector<std::string> wiring(const engine::Engine& e);
std::vector<std::string> emptyListEntries(const engine::Engine& e);
std::vector<std::string> unsetFields(const engine::Component& c,
                                     std::initializer_list<std::string_view> fields);

// Objects with this tag, inactive ones included.
std::vector<engine::SceneObject*> tagged(const engine::Engine& e, std::string_view tag);

}  // namespace scenecheck
