// Save-file reader under fuzzing, in two layers.
//
// The text reader: any bytes must decode without a crash, a refusal must say why, and what a
// good file holds must survive being written and read again bit for bit.
//
// The file store's start-up: the input is a save file and its backup (split at the first NUL
// byte, which no JSON text holds; the first byte says which of the two exist), loaded by a
// FileStore over a file system in memory. The store must hold exactly what the rules promise
// (the file's values, else the backup's, else none), must not lose the bytes of either file
// (bad ones are moved aside, never overwritten), must leave a good file behind when it
// recovered something, and the next set must be saved with everything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/store/file_layer.h"
#include "platform/store/prefs_store.h"
#include "platform/store/store_format.h"

namespace sf = engine::store_format;
using Status = sf::Decoded::Status;

namespace {

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "store fuzz: %s\n", what);
    std::abort();
}

// Small enough that some inputs are refused as too large.
constexpr std::size_t kMaxBytes = 2048;

// Files as a map from path to bytes; every operation succeeds as POSIX would.
class MemoryFiles : public engine::FileLayer {
  public:
    std::map<std::string, std::string> files;

    std::error_code read(const std::filesystem::path& f, std::string& out,
                         std::size_t maxBytes) override {
        auto it = files.find(f.string());
        if (it == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        if (it->second.size() > maxBytes) return std::make_error_code(std::errc::file_too_large);
        out = it->second;
        return {};
    }
    std::error_code writeFile(const std::filesystem::path& f, std::string_view data) override {
        files[f.string()] = std::string(data);
        return {};
    }
    std::error_code syncFile(const std::filesystem::path& f) override {
        return files.count(f.string()) ? std::error_code()
                                       : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    std::error_code syncDir(const std::filesystem::path&) override { return {}; }
    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override {
        auto it = files.find(from.string());
        if (it == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        std::string data = std::move(it->second);
        files.erase(it);
        files[to.string()] = std::move(data);
        return {};
    }
    std::error_code renameNoReplace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override {
        if (files.count(to.string())) return std::make_error_code(std::errc::file_exists);
        return rename(from, to);
    }
    std::error_code link(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
        auto it = files.find(from.string());
        if (it == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        if (files.count(to.string())) return std::make_error_code(std::errc::file_exists);
        files[to.string()] = it->second;
        return {};
    }
    std::error_code remove(const std::filesystem::path& f) override {
        return files.erase(f.string()) ? std::error_code()
                                       : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    std::error_code createDirectories(const std::filesystem::path&) override { return {}; }

    bool holds(const std::string& bytes) const {
        for (const auto& [name, data] : files)
            if (data == bytes) return true;
        return false;
    }
};

bool sameValues(const engine::StoreValueMap& a, const engine::StoreValueMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end() || !sf::sameValue(it->second, value)) return false;
    }
    return true;
}

engine::StoreValueMap valuesOf(const engine::FileStore& store) {
    engine::StoreValueMap out;
    for (const std::string& key : store.keys()) {
        if (auto i = store.getInt(key))
            out[key] = *i;
        else if (auto f = store.getFloat(key))
            out[key] = *f;
    }
    return out;
}

void checkText(std::string_view text) {
    const sf::Decoded d = sf::decode(text);
    if ((d.status == Status::Corrupt || d.status == Status::Incompatible) && !d.values.empty())
        failed("a rejected file still handed out values");
    if ((d.status == Status::Corrupt || d.status == Status::Incompatible) && d.error.empty())
        failed("a rejected file without a reason");
    if (d.status != Status::Ok && d.status != Status::Newer) return;

    // Keys of a JSON text are valid UTF-8, so none is left out when written back.
    std::vector<std::string> leftOut;
    const std::string again = sf::encode(d.values, &leftOut);
    if (!leftOut.empty()) failed("a key read from JSON is not valid UTF-8");
    const sf::Decoded back = sf::decode(again);
    if (back.status != Status::Ok) failed("written values do not read back as a good file");
    if (!sameValues(back.values, d.values)) failed("a value changed on its way through the file");
}

// What a file gives the store at start-up: its values when it reads, else nothing.
bool usable(const std::optional<std::string>& file, engine::StoreValueMap& values) {
    if (!file || file->size() > kMaxBytes) return false;
    sf::Decoded d = sf::decode(*file);
    if (d.status != Status::Ok && d.status != Status::Newer) return false;
    values = std::move(d.values);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::setSink([](const engine::log::Line&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    checkText(all);
    if (size == 0) return 0;

    const unsigned which = static_cast<unsigned char>(all[0]);
    const std::string_view rest = all.substr(1);
    const size_t nul = rest.find('\0');
    std::optional<std::string> main, backup;
    if (which & 1) main = std::string(rest.substr(0, nul));
    if ((which & 2) && nul != std::string_view::npos) backup = std::string(rest.substr(nul + 1));
    if (backup) checkText(*backup);

    const std::string path = "saves/save.json";
    auto fs = std::make_shared<MemoryFiles>();
    if (main) fs->files[path] = *main;
    if (backup) fs->files[path + ".bak"] = *backup;

    engine::StoreValueMap expected;
    if (!usable(main, expected) && !usable(backup, expected)) expected.clear();
    const bool mainWasGood =
        main && main->size() <= kMaxBytes && sf::decode(*main).status == Status::Ok;

    engine::FileStore store(path, fs, kMaxBytes);
    if (!sameValues(valuesOf(store), expected))
        failed("the store does not hold what its files promise");
    if (main && !fs->holds(*main)) failed("the save file's bytes were lost at start-up");
    if (backup && !fs->holds(*backup)) failed("the backup's bytes were lost at start-up");
    for (const auto& [name, bytes] : fs->files)
        if (name.find(".tmp.") != std::string::npos) failed("a temporary file was left");
    if (!expected.empty() && !mainWasGood && sf::encode(expected).size() <= kMaxBytes) {
        auto it = fs->files.find(path);
        if (it == fs->files.end()) failed("recovered values were not written back");
        const sf::Decoded now = sf::decode(it->second);
        if (now.status != Status::Ok || !sameValues(now.values, expected))
            failed("the file written back does not hold the recovered values");
    }

    // The next set is saved together with everything the store holds.
    store.setInt("fuzz.probe", 12345);
    expected.insert_or_assign("fuzz.probe", 12345);
    if (sf::encode(expected).size() <= kMaxBytes) {
        auto it = fs->files.find(path);
        if (it == fs->files.end()) failed("a set was not saved");
        const sf::Decoded now = sf::decode(it->second);
        if (now.status != Status::Ok || !sameValues(now.values, expected))
            failed("the saved file does not hold every value after a set");
    }
    return 0;
}
