// The build list: the scenes the game can load, by name, in build-index order.
//
//   [ {"name": "Garage", "file": "garage.json"}, {"name": "MainMenu", "file": "main_menu.json"} ]
//
// Files are relative to the list's own folder. Reading checks the whole list (a list of
// objects with exactly "name" and "file", names unique and not empty, every file present)
// and returns nothing on an error, which names the list file and the entry. Scene files are
// read when their scene loads, not here. With `filesLater` a scene file may be absent yet (the
// browser's page mounts the other scenes while the first one plays); a missing file is then
// the load's error when its scene loads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

struct BuildListEntry {
    std::string name;
    std::filesystem::path file;  // resolved against the list's folder
};

std::optional<std::vector<BuildListEntry>> readBuildListEntries(const std::filesystem::path& list,
                                                                std::string& error,
                                                                bool filesLater = false);
// The engine's build list: each entry's source loads its file (sceneFileSource).
std::vector<BuildEntry> makeBuildList(const std::vector<BuildListEntry>& entries);
// Both steps; empty (and `error` set) when the list is bad.
std::vector<BuildEntry> readBuildList(const std::filesystem::path& list, std::string& error);

}  // namespace engine
