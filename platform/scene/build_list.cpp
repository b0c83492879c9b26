/*
 * Reads the JSON list of scenes, checks it entry by entry and turns it into the engine's build
 * entries. Reading stops at the first problem, fills error with the list's path and, where there
 * is one, the entry's index, and returns no partial list. Conversion is a separate step, so a
 * caller can inspect the names and resolved paths without creating scene sources.
 */
#include "platform/scene/build_list.h"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/file_read.h"
#include "platform/scene/scene_loader.h"

namespace engine {

namespace {
// 1 << 20 is 1048576 bytes; a longer list is refused before any parsing.
constexpr size_t kMaxListBytes = 1 << 20;
}

std::optional<std::vector<BuildListEntry>> readBuildListEntries(const std::filesystem::path& list,
                                                                std::string& error,
                                                                bool filesLater) {
    const std::string label = list.string();
    std::string text;
    if (const std::error_code ec = readRegularFile(list, text, kMaxListBytes)) {
        if (ec == std::errc::file_too_large)
            error = label + ": larger than " + std::to_string(kMaxListBytes) + " bytes";
        else if (isNotRegularFile(ec))
            error = label + ": " + ec.message() + ", not a build list";
        else
            error = label + ": cannot be read (missing or not permitted)";
        return std::nullopt;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = label + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (!j.is_array()) {
        error = label + ": expected a list of {\"name\", \"file\"} entries";
        return std::nullopt;
    }
    const std::filesystem::path folder = list.parent_path();
    std::vector<BuildListEntry> out;
    std::set<std::string> names;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        const std::string at = label + ": entry " + std::to_string(i);
        if (!e.is_object()) {
            error = at + ": expected an object";
            return std::nullopt;
        }
        // Unknown keys are refused, so a misspelt one is named in the error instead of being
        // ignored.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "name" && it.key() != "file") {
                error = at + ": field '" + it.key() + "': unknown key (expected name, file)";
                return std::nullopt;
            }
        auto name = e.find("name");
        auto file = e.find("file");
        if (name == e.end() || !name->is_string() || name->get<std::string>().empty()) {
            error = at + ": field 'name': expected the scene's name as text";
            return std::nullopt;
        }
        if (file == e.end() || !file->is_string() || file->get<std::string>().empty()) {
            error = at + ": field 'file': expected the scene file's path as text";
            return std::nullopt;
        }
        // The path operator joins a relative file to the list's folder, while an absolute one
        // replaces the folder.
        BuildListEntry entry{name->get<std::string>(), folder / file->get<std::string>()};
        // The insert doubles as the duplicate test: second is false when an earlier entry already
        // has this name.
        if (!names.insert(entry.name).second) {
            error = at + ": field 'name': scene '" + entry.name + "' is listed twice";
            return std::nullopt;
        }
        std::error_code ec;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // missing.
        if (!filesLater && !std::filesystem::is_regular_file(entry.file, ec)) {
            error = at + ": field 'file': no scene file at '" + entry.file.string() + "'";
            return std::nullopt;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Keeps the order of the entries, since an entry's position is its build index.
std::vector<BuildEntry> makeBuildList(const std::vector<BuildListEntry>& entries) {
    std::vector<BuildEntry> out;
    for (const auto& e : entries) out.push_back({e.name, sceneFileSource(e.file)});
    return out;
}

std::vector<BuildEntry> readBuildList(const std::filesystem::path& list, std::string& error) {
    auto entries = readBuildListEntries(list, error);
    // An empty but valid list also gives an empty result, so error is what tells the two cases
    // apart.
    return entries ? makeBuildList(*entries) : std::vector<BuildEntry>{};
}

}  // namespace engine
