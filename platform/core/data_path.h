// Where the files a scene or a model names may be read from: only inside the game's data
// folders (the asset folder, the scene's own folder), so that a scene file cannot read, probe
// or hang on anything else on the machine.
//
// resolveDataFile(name, roots) tries each root in order and returns the first file that the
// rules allow; the rules, each with its own reason in `why` when it refuses:
// - the name is empty, or an absolute path;
// - the name's ".." steps lead out of the folder it is read against;
// - what the name reaches through symbolic links (of the name or of its folders) lies
//   outside that folder;
// - it is not a regular file (a folder, a FIFO, a device, a socket): refused by looking, never
//   by opening, so nothing waits on it.
// A root where the name is not there at all is passed over; when no root has it, `why` says
// so. Returns the file with every link resolved (empty on refusal); `root`, when given, is set
// to the folder it was found in (links resolved too).
// A root's own real path is worked out on its first use in a session and kept (the session's
// part); the name is resolved anew on every call.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::filesystem::path resolveDataFile(std::string_view name,
                                      const std::vector<std::filesystem::path>& roots,
                                      std::string& why, std::filesystem::path* root = nullptr);

}  // namespace engine
