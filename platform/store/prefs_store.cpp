/*
 * Keeps int and float values in a map, in memory or backed by one file, and gives the game static
 * access to the backend its session holds. A set goes from PrefsStore through the session's slot
 * to that backend; FileStore updates its map and, unless nothing changed or saving is refused,
 * writes the file before returning. There save() decides what must be written and tracks failures,
 * while writeThrough() does the ordered disk steps. load() runs in the constructor and may call
 * save() itself. FileStore's private helpers expect mutex_ to be held and must not call its public
 * locking methods, since std::mutex is not recursive.
 */
#include "platform/store/prefs_store.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/session.h"

namespace engine {

namespace {

// Appends to the whole name and does not swap the extension: "save.json" with ".bak" gives
// "save.json.bak". The result stays in the same folder, which the later renames rely on, as a
// rename cannot cross file systems.
std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::string s = p.native();
    s += suffix;
    return std::filesystem::path(std::move(s));
}

std::string quoted(const std::filesystem::path& p) {
    std::string s = "'";  // appended, not "'" + ...: GCC 12 warns falsely on that (-Wrestrict)
    s += p.string();
    s += '\'';
    return s;
}

// No such file (also when a folder on the way is missing or is a file: nothing to move aside).
bool isFolder(const std::filesystem::path& p) {
    // symlink_status does not follow links, so a link to a folder counts as not a folder. An error
    // lands in ec and also gives false.
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(p, ec));
}

bool isMissing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// Returns nullopt both for an absent key and for one holding the other type, so a getter cannot
// tell the two apart; hasKey() can.
template <class T>
std::optional<T> typed(const StoreValueMap& values, std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;  // the key holds the other type
}

std::vector<std::string> keyList(const StoreValueMap& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const auto& [k, v] : values) out.push_back(k);
    return out;  // std::map order: sorted by bytes
}

}  // namespace

StoreBackend::~StoreBackend() = default;

// A map node cannot be made on its own, so each one is inserted into a scratch map and extracted
// again. Only outside a map is the key writable, which is what lets reserve() give it room here
// and assign() fill it later.
KeyRoom::KeyRoom() {
    spare_.reserve(kSpareKeys);
    for (std::size_t i = 0; i < kSpareKeys; ++i) {
        StoreValueMap one;
        one.emplace(std::string(), StoreValue(0));
        StoreValueMap::node_type node = one.extract(one.begin());
        node.key().reserve(kKeyBytes);
        spare_.push_back(std::move(node));
    }
}

// Takes a spare node if one is left and the key fits its capacity, otherwise allocates as usual. A
// 60-byte key that exceeds the reserved room goes through emplace and leaves the spares untouched.
// Spares are not refilled. The key must be absent: with a key already there, both paths would
// leave the old value standing.
void KeyRoom::insert(StoreValueMap& values, std::string_view key, StoreValue v) {
    if (spare_.empty() || key.size() > spare_.back().key().capacity()) {
        values.emplace(std::string(key), v);
        return;
    }
    StoreValueMap::node_type node = std::move(spare_.back());
    spare_.pop_back();
    // assign() stays within the capacity tested above, so it reuses the key's buffer and does not
    // allocate.
    node.key().assign(key);
    node.mapped() = v;
    values.insert(std::move(node));
}

// ---------------------------------------------------------------------------------------------
// MemoryStore

std::optional<int> MemoryStore::getInt(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return typed<int>(values_, key);
}
std::optional<float> MemoryStore::getFloat(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return typed<float>(values_, key);
}
void MemoryStore::setInt(std::string_view key, int v) {
    set(key, StoreValue(v));
}
void MemoryStore::setFloat(std::string_view key, float v) {
    set(key, StoreValue(v));
}
// Both setters end here. Assigning the variant replaces the type along with the value; only a new
// key goes to room_, as KeyRoom::insert requires.
void MemoryStore::set(std::string_view key, StoreValue v) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end())
        it->second = v;
    else
        room_.insert(values_, key, v);
}
bool MemoryStore::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}
std::vector<std::string> MemoryStore::keys() const {
    std::lock_guard lock(mutex_);
    return keyList(values_);
}

// ---------------------------------------------------------------------------------------------
// FileStore

FileStore::FileStore(std::filesystem::path file, std::shared_ptr<FileLayer> fs,
                     std::size_t maxFileBytes)
    : file_(std::move(file)), fs_(fs ? std::move(fs) : FileLayer::real()), maxBytes_(maxFileBytes) {
    // Empty for a bare name such as "save.json"; the folder syncs then use "." instead.
    dir_ = file_.parent_path();
    // Temporary names of this process's own: two processes writing at once (a second game, a
    // tool) never write into each other's file.
    const std::string own = ".tmp." + std::to_string(::getpid());
    // With process id 4711, "save.json" gives "save.json.tmp.4711", "save.json.bak" and
    // "save.json.bak.tmp.4711". The two temporary names can still change later, in
    // clearTemporaryName().
    tmp_ = withSuffix(file_, own);
    bak_ = withSuffix(file_, ".bak");
    bakTmp_ = withSuffix(bak_, own);
    std::lock_guard lock(mutex_);
    try {
        load();
    } catch (const std::exception& ex) {  // allocation failure: start empty rather than crash
        values_.clear();
        log::error("PrefsStore: cannot load " + quoted(file_) + " (" + ex.what() +
                   "); starting empty");
    }
}

// The last chance to write what an earlier failure left pending. An exception leaving a destructor
// would end the program, so it is swallowed. lock_ is a member and is destroyed only after this
// body, so this write still happens while the store holds it.
FileStore::~FileStore() {
    try {
        flush();
    } catch (...) {
    }
}

std::filesystem::path FileStore::backupPath() const {
    return bak_;
}

bool FileStore::pendingWrite() const {
    std::lock_guard lock(mutex_);
    return dirty_;
}

std::optional<int> FileStore::getInt(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return typed<int>(values_, key);
}
std::optional<float> FileStore::getFloat(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return typed<float>(values_, key);
}
bool FileStore::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}
std::vector<std::string> FileStore::keys() const {
    std::lock_guard lock(mutex_);
    return keyList(values_);
}
void FileStore::setInt(std::string_view key, int v) {
    set(key, StoreValue(v));
}
void FileStore::setFloat(std::string_view key, float v) {
    set(key, StoreValue(v));
}

// While dirty_ is set, even an unchanged value goes on to save(), so each set retries a failed
// write. In the refused state the map still changes but dirty_ stays false, so pendingWrite()
// reports nothing to catch up on.
void FileStore::set(std::string_view key, StoreValue v) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) {
        // The file already holds exactly this value: nothing to write.
        if (store_format::sameValue(it->second, v) && !dirty_) return;
        it->second = v;
    } else {
        room_.insert(values_, key, v);
    }
    if (refused_) return;  // memory only
    dirty_ = true;
    save();
}

void FileStore::flush() {
    std::lock_guard lock(mutex_);
    // pendingAside_ can hold a file while dirty_ is false: when save and backup were both bad and
    // one could not be moved, the store started empty with nothing to write. The flush then
    // retries that move as well.
    if (!refused_ && (dirty_ || !pendingAside_.empty())) save();
}

bool FileStore::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

// A refusal comes first because it lasts as long as the store. failure_ keeps its old text after
// saving works again, so failing_ must decide whether it is reported.
std::string FileStore::notSaving() const {
    std::lock_guard lock(mutex_);
    return refused_ ? refusedWhy_ : failing_ ? failure_ : std::string();
}

std::string FileStore::refusedWhy() const {
    std::lock_guard lock(mutex_);
    return refused_ ? refusedWhy_ : std::string();
}

void FileStore::adoptLock(SaveLock lock) {
    std::lock_guard guard(mutex_);
    lock_ = std::move(lock);
}

// Tries numbered names until one is free: "save.json" with ".corrupt-" becomes
// "save.json.corrupt-1", or "save.json.corrupt-2" if that exists. Only file_exists moves on to the
// next number; another error would not go away with a new name and is returned at once. `to` stays
// empty on failure.
std::error_code FileStore::renameAside(const std::filesystem::path& bad, const std::string& suffix,
                                       std::filesystem::path& to) {
    to.clear();
    for (int n = 1; n <= 100000; ++n) {
        std::filesystem::path cand = withSuffix(bad, suffix + std::to_string(n));
        std::error_code ec = fs_->renameNoReplace(bad, cand);
        if (!ec) {
            to = cand;
            fs_->syncDir(dir_.empty() ? std::filesystem::path(".") : dir_);
            return {};
        }
        if (ec != std::errc::file_exists) return ec;
    }
    return std::make_error_code(std::errc::file_exists);  // 100000 old copies
}

std::filesystem::path FileStore::moveAside(const std::filesystem::path& bad,
                                           const std::string& suffix) {
    std::filesystem::path to;
    if (std::error_code ec = renameAside(bad, suffix, to)) {
        log::error("PrefsStore: cannot move " + quoted(bad) + " aside (" + ec.message() +
                   "); it will not be overwritten");
        // Queued with its suffix so that flushAside() can repeat the same move. Until that
        // succeeds save() writes nothing, since renaming a new store into place would destroy this
        // file.
        pendingAside_.emplace_back(bad, suffix);
    }
    return to;
}

// Works from the back of the queue and pops an entry only once it is moved or gone. On an error
// the entry that failed is therefore still at the back, where save() reads its name for the log.
std::error_code FileStore::flushAside() {
    while (!pendingAside_.empty()) {
        const auto& [bad, suffix] = pendingAside_.back();
        std::filesystem::path to;
        std::error_code ec = renameAside(bad, suffix, to);
        if (ec && !isMissing(ec)) return ec;  // (missing: gone meanwhile, nothing to protect)
        if (!ec) log::info("PrefsStore: moved " + quoted(bad) + " aside to " + quoted(to));
        pendingAside_.pop_back();
    }
    return {};
}

// Tries the save first and the backup only if the save is missing or bad. Values taken from the
// backup or from a newer format are saved at once. A special or unreadable candidate sets refused_
// and ends the search, so a backup is not used in place of a save that merely could not be read.
void FileStore::load() {
    // Leftovers of a write that was cut short; the file itself is always whole.
    fs_->remove(tmp_);
    fs_->remove(bakTmp_);

    enum class Got { Missing, Loaded, Bad, Special, Unreadable };
    // Reads one candidate file. A bad one is logged and moved aside; a newer one is kept aside
    // intact (it is read, and then rewritten in our format).
    auto readCandidate = [&](const std::filesystem::path& p, StoreValueMap& out, std::string& text,
                             bool& exact) -> Got {
        exact = false;
        std::error_code ec = fs_->read(p, text, maxBytes_);
        if (isMissing(ec)) return Got::Missing;
        if (isNotRegularFile(ec)) {
            // Never ours to move or replace (as root, a device node would be replaced).
            log::error("PrefsStore: " + quoted(p) + " is " + ec.message() +
                       "; it is left alone and nothing is saved: this game keeps its progress "
                       "in memory only");
            refusedWhy_ = "the save " + quoted(p) + " is " + ec.message();
            return Got::Special;
        }
        // Too large and is-a-folder are let through on purpose: those are known to be unusable as
        // a save and are moved aside below. Other read errors say nothing about the content and
        // lead to refusal.
        if (ec && ec != std::errc::file_too_large && ec != std::errc::is_a_directory) {
            // Not read at all (permission, an I/O error): nothing says it is damaged, so it is
            // neither moved nor written over.
            refusedWhy_ = "the save " + quoted(p) + " cannot be read (" + ec.message() + ")";
            log::error("PrefsStore: cannot read " + quoted(p) + " (" + ec.message() +
                       "); it is left as it is and nothing is saved: this game plays from an "
                       "empty store in memory");
            return Got::Unreadable;
        }
        std::string why;
        int newerFormat = 0;
        if (ec) {
            why = ec == std::errc::file_too_large
                      ? "larger than " + std::to_string(maxBytes_) + " bytes"
                      : "cannot read it: " + ec.message();
        } else {
            store_format::Decoded d = store_format::decode(text);
            using S = store_format::Decoded::Status;
            if (d.status == S::Ok) {
                out = std::move(d.values);
                // Set only here: `text` is then exactly what the file holds in the current format,
                // so the caller may keep it as lastGood_.
                exact = true;
                return Got::Loaded;
            }
            if (d.status == S::Newer) {
                out = std::move(d.values);
                newerFormat = d.format;
                std::string suffix = ".format" + std::to_string(d.format) + "-";
                // Moved before the caller saves, because that save writes to the same name. If the
                // move fails the values are still used, and the save waits until the file can be
                // moved.
                std::filesystem::path kept = moveAside(p, suffix);
                log::warning("PrefsStore: " + quoted(p) + " is of format " +
                             std::to_string(newerFormat) + ", newer than this build's " +
                             std::to_string(store_format::kFormat) + "; took the " +
                             std::to_string(out.size()) + " values it understands (skipped " +
                             std::to_string(d.skipped) + ") and kept the file " +
                             (kept.empty() ? std::string("in place until it can be moved")
                                           : "as " + quoted(kept)));
                return Got::Loaded;
            }
            why = d.status == S::Incompatible ? d.error : "corrupt: " + d.error;
        }
        std::filesystem::path aside = moveAside(p, ".corrupt-");
        log::error("PrefsStore: " + quoted(p) + " is unreadable (" + why + "); " +
                   (aside.empty() ? std::string("left in place, not to be overwritten")
                                  : "moved it aside to " + quoted(aside)));
        return Got::Bad;
    };

    std::string text;
    bool exact = false;
    Got main = readCandidate(file_, values_, text, exact);
    if (main == Got::Special || main == Got::Unreadable) {
        refused_ = true;
        values_.clear();
        return;
    }
    if (main == Got::Loaded) {
        if (exact) {
            // Later saves compare their text with this one, and the backup is written from it
            // where a hard link fails.
            lastGood_ = std::move(text);
            mainExists_ = true;
        } else {
            dirty_ = true;  // newer format: write what we took back in ours
            save();
        }
        return;
    }
    values_.clear();
    Got bak = readCandidate(bak_, values_, text, exact);
    if (bak == Got::Special || bak == Got::Unreadable) {
        refused_ = true;
        values_.clear();
        return;
    }
    if (bak == Got::Loaded) {
        log::warning("PrefsStore: " + quoted(file_) +
                     (main == Got::Missing ? " is missing" : " was bad") + "; restored " +
                     std::to_string(values_.size()) + " values from the backup " + quoted(bak_));
        // mainExists_ is still false here, so writeThrough() skips the backup step and the backup
        // just restored from is not replaced by this first save.
        dirty_ = true;  // put the recovered store back in place at once
        save();
        return;
    }
    values_.clear();
    if (main == Got::Bad || bak == Got::Bad)
        log::error("PrefsStore: no readable save or backup for " + quoted(file_) +
                   "; starting with an empty store");
}

// Performs one complete write and returns the first error; `step` names the action under way so
// that save() can log where it stopped. Up to the final rename the save itself is untouched, so an
// earlier error leaves the old file in place.
std::error_code FileStore::writeThrough(const std::string& text, std::string& step) {
    const std::filesystem::path dir = dir_.empty() ? std::filesystem::path(".") : dir_;
    std::error_code ec;
    if (!mainExists_) {
        step = "creating the folder";
        if ((ec = fs_->createDirectories(dir_))) return ec;
    }
    step = "writing " + quoted(tmp_);
    ec = fs_->writeFile(tmp_, text);
    // Tried once more only if the file was known to exist; otherwise the folder was created just
    // above, and a second attempt would repeat the same steps.
    if (isMissing(ec) && mainExists_) {  // the folder was removed meanwhile: make it again
        step = "creating the folder";
        if ((ec = fs_->createDirectories(dir_))) return ec;
        step = "writing " + quoted(tmp_);
        ec = fs_->writeFile(tmp_, text);
    }
    if (ec == std::errc::is_a_directory || isNotRegularFile(ec)) {
        step = "clearing the way for " + quoted(tmp_);
        if ((ec = clearTemporaryName(tmp_))) return ec;
        // Built again because clearTemporaryName() may have given tmp_ another name.
        step = "writing " + quoted(tmp_);
        ec = fs_->writeFile(tmp_, text);
    }
    if (ec) return ec;
    step = "syncing " + quoted(tmp_);
    // Must come before the rename. Otherwise a power loss could leave the save's name on a file
    // whose content never reached the disk.
    if ((ec = fs_->syncFile(tmp_))) return ec;
    // backupWritable() returns false in two cases: with ec set, which the check after this block
    // returns, or with ec clear, which means going on without a backup.
    if (mainExists_ && backupWritable(step, ec)) {
        // Keep the current good file as the backup before replacing it.
        if (specialFileAt(bakTmp_, false) || isFolder(bakTmp_)) {
            step = "clearing the way for " + quoted(bakTmp_);
            if ((ec = clearTemporaryName(bakTmp_))) return ec;
        }
        // A hard link cannot be made at a name that is taken, so a leftover has to go first.
        fs_->remove(bakTmp_);
        // An error_code converts to true on failure, so this branch is the fallback. When the link
        // works, no data is copied: the backup name refers to the old file, which survives when
        // the save's name is renamed onto the new one.
        if (fs_->link(file_, bakTmp_)) {
            // No hard links here (or the file vanished): write the backup from its text.
            step = "writing " + quoted(bakTmp_);
            if ((ec = fs_->writeFile(bakTmp_, lastGood_))) return ec;
            step = "syncing " + quoted(bakTmp_);
            if ((ec = fs_->syncFile(bakTmp_))) return ec;
        }
        step = "renaming the backup to " + quoted(bak_);
        if ((ec = fs_->rename(bakTmp_, bak_))) return ec;
    }
    if (ec) return ec;
    step = "renaming " + quoted(tmp_) + " over the file";
    if ((ec = fs_->rename(tmp_, file_))) return ec;
    // Recorded before the folder sync, because the file already holds the new text. If only the
    // sync fails, the next save() finds the same text, sees dirSynced_ false and repeats just the
    // sync.
    mainExists_ = true;
    lastGood_ = text;
    dirSynced_ = false;
    step = "syncing the folder";
    if ((ec = fs_->syncDir(dir))) return ec;
    dirSynced_ = true;
    return {};
}

// `name` is tmp_ or bakTmp_ itself, so a new name chosen here stays in use for later saves and,
// for tmp_, shows in tempPath(). If a device stands at "save.json.tmp.4711", the first name tried
// is "save.json.tmp.4711.1". A name with nothing special on it is returned unchanged.
std::error_code FileStore::clearTemporaryName(std::filesystem::path& name) {
    if (isFolder(name)) {
        // A folder: moved aside (never deleted, it may hold something of the player's).
        std::filesystem::path to;
        if (std::error_code ec = renameAside(name, ".corrupt-", to)) return ec;
        log::warning("PrefsStore: a folder stood where the temporary file " + quoted(name) +
                     " is written; moved it aside to " + quoted(to));
        return {};
    }
    if (!specialFileAt(name, false)) return {};
    // A device, FIFO or socket is never ours to move or replace: this process writes under
    // a name of its own beside it instead.
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path cand = withSuffix(name, "." + std::to_string(n));
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(cand, ec))) {
            log::warning("PrefsStore: " + quoted(name) + " is " +
                         specialFileAt(name, false).message() + "; it is left alone and " +
                         quoted(cand) + " is written instead");
            name = cand;
            return {};
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

// `ec` is cleared first since the caller reads it after a false result to tell a failed move from
// a backup that is merely skipped. warnedBackup_ keeps the skip from being logged on each save.
bool FileStore::backupWritable(std::string& step, std::error_code& ec) {
    ec.clear();
    if (isFolder(bak_)) {
        std::filesystem::path to;
        step = "moving the folder " + quoted(bak_) + " aside";
        if ((ec = renameAside(bak_, ".corrupt-", to))) return false;
        log::warning("PrefsStore: a folder stood where the backup " + quoted(bak_) +
                     " is kept; moved it aside to " + quoted(to));
        return true;
    }
    if (std::error_code special = specialFileAt(bak_, false)) {
        if (!warnedBackup_) {
            warnedBackup_ = true;
            log::warning("PrefsStore: the backup " + quoted(bak_) + " is " + special.message() +
                         "; it is left alone and the save is written without a backup");
        }
        return false;
    }
    return true;
}

// Clears queued bad files out of the way, encodes the whole map and writes only if the text
// differs from the file's. Setting a key that cannot be encoded leaves the text the same, so
// nothing is written and the save counts as done. Exceptions from these steps become error codes,
// so they reach the same failure handling as disk errors.
bool FileStore::save() {
    std::error_code ec;
    std::string step;
    try {
        if ((ec = flushAside())) {
            step = "moving " + quoted(pendingAside_.back().first) + " aside first";
        } else {
            std::vector<std::string> leftOut;
            std::string text = store_format::encode(values_, &leftOut);
            // Encoding reports the same keys each time, so those already warned about are
            // remembered.
            for (const std::string& k : leftOut) {
                if (std::find(warnedUnsaved_.begin(), warnedUnsaved_.end(), k) !=
                    warnedUnsaved_.end())
                    continue;
                warnedUnsaved_.push_back(k);
                log::warning("PrefsStore: a key is not valid UTF-8 and is kept in memory only (" +
                             std::to_string(k.size()) + " bytes)");
            }
            // The same limit applies when load() reads, so a file written here is not too large
            // for a store opened with that limit.
            if (text.size() > maxBytes_) {
                step = "the store is " + std::to_string(text.size()) +
                       " bytes, over the limit of " + std::to_string(maxBytes_);
                ec = std::make_error_code(std::errc::file_too_large);
            } else if (!(mainExists_ && text == lastGood_)) {
                ec = writeThrough(text, step);
            } else if (!dirSynced_) {  // the file holds it; only the folder sync failed
                step = "syncing the folder";
                ec = fs_->syncDir(dir_.empty() ? std::filesystem::path(".") : dir_);
                if (!ec) dirSynced_ = true;
            }
        }
    } catch (const std::exception& ex) {
        step = std::string("out of memory: ") + ex.what();
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    if (ec) {
        fs_->remove(tmp_);
        fs_->remove(bakTmp_);
        // Needed when flush() came here only for a queued file: without it a failed attempt would
        // leave pendingWrite() false.
        dirty_ = true;
        // With this false the next save creates the folder, skips the backup of a file that is
        // gone, and cannot take an unchanged text as already written.
        if (isMissing(ec)) mainExists_ = false;  // the folder went away: recreate it next time
        failure_ = "the save " + quoted(file_) + " cannot be written (" + ec.message() + ")";
        // failure_ is renewed on each failure, but the log line appears only on the change from
        // working to failing. failing_ is reset by the next success, so a later breakdown is
        // logged again.
        if (!failing_) {
            failing_ = true;
            log::error("PrefsStore: cannot save " + quoted(file_) + " (" + step + ": " +
                       ec.message() +
                       "); the last good file stays, values are kept in memory and saving is "
                       "retried on every change");
        }
        return false;
    }
    dirty_ = false;
    if (failing_) {
        failing_ = false;
        log::info("PrefsStore: " + quoted(file_) + " saved again, with every value set meanwhile");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// PrefsStore

namespace {
// The session's store.
struct SessionStore {
    std::shared_ptr<StoreBackend> backend = std::make_shared<MemoryStore>();
};
// Returns a reference to the session's own pointer, so use() can replace it in place. The member
// initialiser fills it with a MemoryStore, so there is a backend before the game installs one.
std::shared_ptr<StoreBackend>& slot() {
    return Session::current().part<SessionStore>().backend;
}
}  // namespace

int PrefsStore::GetInt(std::string_view key) {
    return GetInt(key, 0);
}
int PrefsStore::GetInt(std::string_view key, int def) {
    // A key of the other type also yields the default: after SetFloat("x", 1.5f), GetInt("x", 7)
    // returns 7.
    return backend().getInt(key).value_or(def);
}
void PrefsStore::SetInt(std::string_view key, int value) {
    backend().setInt(key, value);
}
float PrefsStore::GetFloat(std::string_view key, float def) {
    return backend().getFloat(key).value_or(def);
}
float PrefsStore::GetFloat(std::string_view key) {
    return GetFloat(key, 0.0f);
}
void PrefsStore::SetFloat(std::string_view key, float value) {
    backend().setFloat(key, value);
}
bool PrefsStore::HasKey(std::string_view key) {
    return backend().hasKey(key);
}
// Null is turned into a fresh MemoryStore, which is why backend() can dereference without a check.
// If the slot was the last owner of the old backend, that one is destroyed here, and a FileStore
// then retries its pending write.
void PrefsStore::use(std::shared_ptr<StoreBackend> backend) {
    slot() = backend ? std::move(backend) : std::make_shared<MemoryStore>();
}
StoreBackend& PrefsStore::backend() {
    return *slot();
}

// XDG_DATA_HOME set to "/data" gives "/data/gearshift/save.json"; unset, empty or relative, such
// as "data", it is passed over for the home folder. Only the path is built here; folders are
// created when a FileStore first writes.
std::filesystem::path defaultSavePath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h) {
            home = h;
        } else {
            struct passwd pw {};
            struct passwd* found = nullptr;
            char buf[4096];
            // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are
            // tested. pw_dir points into buf, so it is copied into `home` before buf goes out of
            // scope. On failure `home` stays empty and the path starts from the working directory.
            if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
                home = found->pw_dir;
        }
        base = std::filesystem::path(home.empty() ? "." : home) / ".local" / "share";
    }
    return base / "gearshift" / "save.json";
}

}  // namespace engine
