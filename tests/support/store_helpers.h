// Helpers shared by the store tests: a temporary folder per test, whole-store snapshots and
// their comparison, and a file layer that fails on demand.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/store/file_layer.h"
#include "platform/store/prefs_store.h"
#include "platform/store/store_format.h"

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        std::random_device rd;
        path_ =
            fs::temp_directory_path() / ("gs-store-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // File names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    fs::path path_;
};

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Values of a backend as a map, for whole-store comparisons.
inline engine::StoreValueMap snapshot(const engine::StoreBackend& s) {
    engine::StoreValueMap out;
    for (const auto& k : s.keys()) {
        if (auto i = s.getInt(k))
            out.emplace(k, *i);
        else if (auto f = s.getFloat(k))
            out.emplace(k, *f);
    }
    return out;
}

// Same keys with the same typed values (floats compared by their bits).
inline bool sameMaps(const engine::StoreValueMap& a, const engine::StoreValueMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end() || !engine::store_format::sameValue(v, it->second)) return false;
    }
    return true;
}

enum class Op {
    Read,
    WriteFile,
    SyncFile,
    SyncDir,
    Rename,
    RenameNoReplace,
    Link,
    Remove,
    CreateDirectories
};

inline const char* opName(Op op) {
    switch (op) {
        case Op::Read:
            return "read";
        case Op::WriteFile:
            return "writeFile";
        case Op::SyncFile:
            return "syncFile";
        case Op::SyncDir:
            return "syncDir";
        case Op::Rename:
            return "rename";
        case Op::RenameNoReplace:
            return "renameNoReplace";
        case Op::Link:
            return "link";
        case Op::Remove:
            return "remove";
        case Op::CreateDirectories:
            return "createDirectories";
    }
    return "?";
}

// The real file system, with a hook before every operation. A hook that returns an error
// makes the operation fail; a failing writeFile first writes half of the data, as a disk that
// fills up does. `skipSync` turns fsync into a no-op (the kill test does not need power-loss
// durability).
class FaultyLayer : public engine::FileLayer {
  public:
    std::function<std::error_code(Op, const fs::path&)> fault;
    std::vector<std::pair<Op, fs::path>> calls;
    bool skipSync = false;

    int count(Op op) const {
        int n = 0;
        for (const auto& c : calls) n += c.first == op;
        return n;
    }

    std::error_code read(const fs::path& f, std::string& out, std::size_t max) override {
        if (auto ec = hook(Op::Read, f)) return ec;
        return real_->read(f, out, max);
    }
    std::error_code writeFile(const fs::path& f, std::string_view data) override {
        if (auto ec = hook(Op::WriteFile, f)) {
            real_->writeFile(f, data.substr(0, data.size() / 2));
            return ec;
        }
        return real_->writeFile(f, data);
    }
    std::error_code syncFile(const fs::path& f) override {
        if (auto ec = hook(Op::SyncFile, f)) return ec;
        return skipSync ? std::error_code() : real_->syncFile(f);
    }
    std::error_code syncDir(const fs::path& d) override {
        if (auto ec = hook(Op::SyncDir, d)) return ec;
        return skipSync ? std::error_code() : real_->syncDir(d);
    }
    std::error_code rename(const fs::path& a, const fs::path& b) override {
        if (auto ec = hook(Op::Rename, b)) return ec;
        return real_->rename(a, b);
    }
    std::error_code renameNoReplace(const fs::path& a, const fs::path& b) override {
        if (auto ec = hook(Op::RenameNoReplace, a)) return ec;
        return real_->renameNoReplace(a, b);
    }
    std::error_code link(const fs::path& a, const fs::path& b) override {
        if (auto ec = hook(Op::Link, a)) return ec;
        return real_->link(a, b);
    }
    std::error_code remove(const fs::path& f) override {
        if (auto ec = hook(Op::Remove, f)) return ec;
        return real_->remove(f);
    }
    std::error_code createDirectories(const fs::path& d) override {
        if (auto ec = hook(Op::CreateDirectories, d)) return ec;
        return real_->createDirectories(d);
    }

  private:
    std::error_code hook(Op op, const fs::path& p) {
        calls.emplace_back(op, p);
        return fault ? fault(op, p) : std::error_code();
    }
    std::shared_ptr<engine::FileLayer> real_ = engine::FileLayer::real();
};

}  // namespace testsupport
