#include "platform/core/data_path.h"

#include <sys/stat.h>

#include <map>

#include "platform/core/file_read.h"
#include "platform/core/session.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// True when `p` is `root` or lies below it (both lexically normal).
bool inside(const fs::path& p, const fs::path& root) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue;  // a trailing separator
        if (q == p.end() || *q != *r) return false;
    }
    return true;
}

// The data folders' real paths, found once a session: resolving one walks every part of its
// path through the file system, which is slow where each step is a call out (the browser
// build's file system). Only the folders are remembered, never what a name reaches, so a link
// planted since, in a folder or in place of one, is still judged against the folder as first
// found.
struct RealFolders {
    std::map<fs::path, fs::path> byPath;  // the folder made absolute -> its real path
};

const fs::path* realFolder(const fs::path& root) {
    std::error_code ec;
    fs::path key = fs::absolute(root, ec);
    if (ec) return nullptr;
    auto& known = Session::current().part<RealFolders>().byPath;
    auto it = known.find(key);
    if (it == known.end()) {
        fs::path real = fs::canonical(key, ec);
        if (ec) return nullptr;
        it = known.emplace(std::move(key), std::move(real)).first;
    }
    return &it->second;
}

}  // namespace

fs::path resolveDataFile(std::string_view name, const std::vector<fs::path>& roots,
                         std::string& why, fs::path* rootOut) {
    why.clear();
    if (name.empty()) {
        why = "an empty path";
        return {};
    }
    const fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
        why = "an absolute path: files are read only from the game's data folders";
        return {};
    }
    const fs::path normal = rel.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        why = "its '..' leads out of the game's data folders";
        return {};
    }
    for (const fs::path& root : roots) {
        if (root.empty()) continue;
        const fs::path candidate = root / normal;
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) continue;  // not in this folder
        const fs::path* found = realFolder(root);
        if (!found) continue;
        const fs::path& realRoot = *found;
        std::error_code ec;
        const fs::path real = fs::canonical(candidate, ec);
        if (ec) {
            why = "a symbolic link that leads nowhere";
            return {};
        }
        if (!inside(real, realRoot)) {
            why = "a symbolic link that leads out of the game's data folders";
            return {};
        }
        if (::stat(real.c_str(), &st) != 0) {
            why = "cannot be looked at";
            return {};
        }
        if (S_ISDIR(st.st_mode)) {
            why = "a folder, not a file";
            return {};
        }
        if (!S_ISREG(st.st_mode)) {
            why = notRegularFile(st.st_mode).message();
            return {};
        }
        if (rootOut) *rootOut = realRoot;
        return real;
    }
    why = "no such file in the game's data folders";
    return {};
}

}  // namespace engine
