#include "platform/core/data_path.h"

#include <sys/stat.h>

#include "platform/core/file_read.h"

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

}  // namespace

fs::path resolveDataFile(std::string_view name, const std::vector<fs::path>& roots, std::string& why,
                         fs::path* rootOut) {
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
        std::error_code ec;
        const fs::path realRoot = fs::canonical(root, ec);
        if (ec) continue;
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
