// The persistent key-value store: the saved progress of the game (coins, vehicles, levels,
// settings).
//
// One typed value per key, an int or a float. Keys are case-sensitive byte strings; any set
// overwrites, and may change the type. A get of the wrong type returns the default. Reads see
// writes at once.
//
// FileStore keeps the values in one JSON file (layout: store_format.h) and writes the whole
// store through on every set that changes something, atomically:
//   1. write <file>.tmp.<pid> in the same folder and fsync it (a name of this process's own;
//      see below for what stands there already);
//   2. keep the current file as the backup: hard-link it to <file>.bak.tmp.<pid> and rename
//      that over <file>.bak (where hard links are refused, the backup is written from the last
//      good text);
//   3. rename <file>.tmp.<pid> over <file>, then fsync the folder.
// The game opens its save through openSaveStore (save_lock.h), which keeps a second running
// game off it; a FileStore made directly takes no lock.
// A kill or crash at any point leaves <file> holding either the old or the new store.
// A set of exactly the value already stored (same type and bits) writes nothing. A store whose
// text would pass the size limit is not written (a write failure, below), so the file never
// grows into one that loading refuses. A key that is not valid UTF-8 cannot be put in JSON: it
// is kept in memory only, with one warning.
//
// The store is the current session's (platform/core/session.h): a new session starts with an
// empty MemoryStore, and the game installs its save when it starts:
//   PrefsStore::use(openSaveStore(defaultSavePath()));
//
// Loading (in the constructor, never throws, never crashes):
// - <file> missing: start from <file>.bak if that exists and reads (the window between moving a
//   bad file aside and rewriting it), else empty. To reset progress delete both files.
// - <file> unreadable, corrupt, larger than the limit (16 MiB) or of a newer format that is not
//   layout-compatible: an error line with the path; the file is moved aside to
//   <file>.corrupt-<n> (a name that does not exist yet; nothing is ever overwritten), and the
//   store starts from <file>.bak if that reads (a bad backup is moved aside too, as
//   <file>.bak.corrupt-<n>), else empty. What was recovered is written back to <file> at once.
// - <file> (or, with <file> missing or bad, <file>.bak) a device node, a FIFO or a socket:
//   one error line with the path; it is never opened for writing, moved or replaced, and the
//   store keeps every value in memory only (refused()).
// - <file> (or, with <file> missing or bad, <file>.bak) that cannot be read at all (no
//   permission, an I/O error): it was not read, so it is not called corrupt: one error line
//   says why, the file is left as it is, and the store starts empty in memory only
//   (refused()). Only a file that was read and found damaged is moved aside.
// Odd files beside the save never stop it being written: a folder at <file>.bak or at a
// temporary name is moved aside (as <name>.corrupt-<n>); a device, FIFO or socket at a
// temporary name is left alone and the write goes to a free name beside it
// (<name>.<n>); one at <file>.bak is left alone and the save is written without a backup
// (one warning).
// - <file> of a newer format whose "values" layout we understand: a warning; the file is kept
//   intact as <file>.format<N>-<n>, the entries we understand are taken (the others are
//   skipped and counted in the warning) and the store is written back in format 1.
//
// Write failures (disk full, permission lost): the last good file stays; the in-memory value is
// kept and the game goes on. ONE error line names the path and the reason when saving starts
// failing; later sets retry the whole write silently; the first write that works again catches
// up with every value set in between and logs one info line ("... saved again"). flush()
// retries a pending write without a new set; the destructor does too.
//
// Thread safety: every backend here locks internally, so calls from several threads are safe;
// the game calls them on the main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/file_layer.h"
#include "platform/store/save_lock.h"
#include "platform/store/store_format.h"

namespace engine {

class StoreBackend {  // one typed value per key: int or float
  public:
    virtual ~StoreBackend();
    virtual std::optional<int> getInt(std::string_view key) const = 0;
    virtual std::optional<float> getFloat(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, int v) = 0;
    virtual void setFloat(std::string_view key, float v) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual std::vector<std::string> keys() const = 0;  // sorted (byte order)
    virtual void flush() {}                             // no-op for write-through stores
    // Why the progress is not being saved right now, in a sentence; empty while it is (and
    // for a store that was never meant to be saved).
    virtual std::string notSaving() const { return {}; }
};

// Map nodes made ahead with room for a key, so that the first set of a key (a level's first
// result, written inside a frame) takes one instead of allocating. Only the storage is made
// ahead; which keys exist and what they hold is the map's alone.
class KeyRoom {
  public:
    static constexpr std::size_t kSpareKeys = 64, kKeyBytes = 48;
    KeyRoom();
    // Puts `key` with `v` into `values`, where it is not yet.
    void insert(StoreValueMap& values, std::string_view key, StoreValue v);

  private:
    std::vector<StoreValueMap::node_type> spare_;
};

// Values in memory only (tests, and the default backend).
class MemoryStore : public StoreBackend {
  public:
    std::optional<int> getInt(std::string_view key) const override;
    std::optional<float> getFloat(std::string_view key) const override;
    void setInt(std::string_view key, int v) override;
    void setFloat(std::string_view key, float v) override;
    bool hasKey(std::string_view key) const override;
    std::vector<std::string> keys() const override;
    // A copy of a save this game may not write says so (notSaving()).
    void setNotSaving(std::string why) { notSaving_ = std::move(why); }
    std::string notSaving() const override { return notSaving_; }

  private:
    void set(std::string_view key, StoreValue v);
    mutable std::mutex mutex_;
    StoreValueMap values_;
    KeyRoom room_;
    std::string notSaving_;
};

class FileStore : public StoreBackend {
  public:
    static constexpr std::size_t kMaxFileBytes = 16u << 20;  // 16 MiB

    // Loads `file` (see above). `fs` null = the real file system. `maxFileBytes`: files larger
    // than this are refused on reading and never written.
    explicit FileStore(std::filesystem::path file, std::shared_ptr<FileLayer> fs = nullptr,
                       std::size_t maxFileBytes = kMaxFileBytes);
    ~FileStore() override;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    std::optional<int> getInt(std::string_view key) const override;
    std::optional<float> getFloat(std::string_view key) const override;
    void setInt(std::string_view key, int v) override;
    void setFloat(std::string_view key, float v) override;
    bool hasKey(std::string_view key) const override;
    std::vector<std::string> keys() const override;
    // Retries the write when the last one failed; no-op otherwise.
    void flush() override;

    const std::filesystem::path& path() const { return file_; }
    std::filesystem::path backupPath() const;
    // True while the file lags behind memory (the last write failed).
    bool pendingWrite() const;
    // True when the save (or the backup it would start from) is not a regular file or cannot
    // be read: nothing is ever written. refusedWhy() says why, in a sentence for the player's
    // log ("the save '...' cannot be read (Permission denied)").
    bool refused() const;
    std::string refusedWhy() const;
    // refusedWhy(), or while writes fail, why the last one failed.
    std::string notSaving() const override;
    // Keeps `lock` (openSaveStore's) for as long as the store lives.
    void adoptLock(SaveLock lock);
    // The temporary file this process writes a new store to before renaming it into place.
    const std::filesystem::path& tempPath() const { return tmp_; }

  private:
    void set(std::string_view key, StoreValue v);
    void load();
    bool save();  // with mutex_ held; true when the file now holds every value
    std::error_code writeThrough(const std::string& text, std::string& step);
    // Renames `bad` to the first free name <bad><suffix><n>, into `to`; never replaces a file.
    std::error_code renameAside(const std::filesystem::path& bad, const std::string& suffix,
                                std::filesystem::path& to);
    // renameAside, logging a failure and queueing the file so that it is moved before any
    // write; returns the new name, or empty on failure.
    std::filesystem::path moveAside(const std::filesystem::path& bad, const std::string& suffix);
    std::error_code flushAside();  // moves pending bad files aside; the error if one cannot be
    // Makes `name` (a temporary file's) writable: a folder there is moved aside; a device,
    // FIFO or socket is left alone and `name` becomes a free name beside it.
    std::error_code clearTemporaryName(std::filesystem::path& name);
    // Whether the backup step can run: a folder at the backup is moved aside (false with `ec`
    // when it cannot be); a device, FIFO or socket there means the save goes without one.
    bool backupWritable(std::string& step, std::error_code& ec);

    std::filesystem::path file_, dir_, tmp_, bak_, bakTmp_;
    std::shared_ptr<FileLayer> fs_;
    std::size_t maxBytes_;

    mutable std::mutex mutex_;
    StoreValueMap values_;
    KeyRoom room_;
    std::string lastGood_;       // text of <file> on disk (what the backup is made from)
    bool mainExists_ = false;    // <file> holds lastGood_
    bool dirSynced_ = true;      // ...and the rename that put it there was synced
    bool dirty_ = false;         // memory has values the file lacks
    bool failing_ = false;       // the last write failed and that was logged
    bool refused_ = false;       // the save is a device, FIFO or socket, or unreadable: memory only
    bool warnedBackup_ = false;  // the backup is a special file, and that was logged
    std::string refusedWhy_;
    std::string failure_;  // why the last write failed, while failing_
    SaveLock lock_;
    std::vector<std::pair<std::filesystem::path, std::string>>
        pendingAside_;                        // bad files not yet moved
    std::vector<std::string> warnedUnsaved_;  // keys not valid UTF-8, already warned about
};

// The game's view of the current session's store, static as the game calls it.
struct PrefsStore {
    static int GetInt(std::string_view key);  // 0 when absent
    static int GetInt(std::string_view key, int def);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float def);
    static float GetFloat(std::string_view key);  // 0 when absent
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    // The current session's backend; default (and after use(nullptr)) an empty MemoryStore. A
    // reference from backend() is valid until the next use() or the session's end.
    static void use(std::shared_ptr<StoreBackend> backend);
    static StoreBackend& backend();
};

// $XDG_DATA_HOME/gearshift/save.json when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/gearshift/save.json (HOME from the password database when unset).
std::filesystem::path defaultSavePath();

}  // namespace engine
