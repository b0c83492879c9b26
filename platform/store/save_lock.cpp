#include "platform/store/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/store/exclusive_rename.h"
#include "platform/store/prefs_store.h"

namespace engine {

namespace {

std::string quoted(const std::filesystem::path& p) {
    std::string s = "'";
    s += p.string();
    s += '\'';
    return s;
}

// Removes the temporary files that games which died mid-write left next to the save:
// <name>.tmp.<pid> and <name>.bak.tmp.<pid> (and <name>.tmp, <name>.bak.tmp of older builds),
// regular files only. Only the lock holder may:
// no other game writes here meanwhile.
void removeStaleTemporaries(const std::filesystem::path& saveFile) {
    const std::filesystem::path dir =
        saveFile.parent_path().empty() ? std::filesystem::path(".") : saveFile.parent_path();
    const std::string name = saveFile.filename().string();
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        std::string_view rest = entry;
        if (rest.substr(0, name.size()) != name) continue;
        rest.remove_prefix(name.size());
        if (rest.substr(0, 8) == ".bak.tmp")
            rest.remove_prefix(8);
        else if (rest.substr(0, 4) == ".tmp")
            rest.remove_prefix(4);
        else
            continue;
        const bool pid = rest.size() > 1 && rest[0] == '.' &&
                         rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
        if (!rest.empty() && !pid) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(it->path().c_str());
    }
}

// The save as it is on disk now, for a game that may not write it: the file, else its backup;
// empty when neither reads.
std::shared_ptr<MemoryStore> copyOfSave(const std::filesystem::path& saveFile, std::string why) {
    auto copy = std::make_shared<MemoryStore>();
    copy->setNotSaving(std::move(why));
    std::filesystem::path bak = saveFile;
    bak += ".bak";
    for (const auto& p : {saveFile, bak}) {
        std::string text;
        if (readRegularFile(p, text, FileStore::kMaxFileBytes)) continue;
        store_format::Decoded d = store_format::decode(text);
        using S = store_format::Decoded::Status;
        if (d.status != S::Ok && d.status != S::Newer) continue;
        for (const auto& [key, value] : d.values) {
            if (const int* i = std::get_if<int>(&value))
                copy->setInt(key, *i);
            else
                copy->setFloat(key, std::get<float>(value));
        }
        break;
    }
    return copy;
}

}  // namespace

std::filesystem::path SaveLock::lockPathFor(const std::filesystem::path& saveFile) {
    std::filesystem::path p = resolvedSavePath(saveFile);
    p += ".lock";
    return p;
}

std::filesystem::path resolvedSavePath(const std::filesystem::path& saveFile) {
    // Only a path that goes through a symbolic link changes: every other keeps the form it was
    // given in (and so do the messages that name it).
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(saveFile, ec);
    if (ec || real.empty()) return saveFile;
    const std::filesystem::path plain = std::filesystem::absolute(saveFile, ec).lexically_normal();
    if (ec || real == plain) return saveFile;
    return real;
}

namespace {

bool noLocksHere(int e) {
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS || e == EINVAL;
}

// What stands at the lock path when it is not a regular file (a folder, FIFO, socket, device,
// a symbolic link of any kind): moved aside to <lock>.corrupt-<n>, never removed or replaced.
std::string clearLockPath(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path to = path;
        to += ".corrupt-" + std::to_string(n);
        if (exclusiveRename(path.c_str(), to.c_str()) == 0) {
            log::warning("PrefsStore: " + quoted(path) +
                         " was not a regular file; moved it aside to " + quoted(to));
            return {};
        }
        if (errno != EEXIST)
            return "cannot move " + quoted(path) + " aside: " + std::strerror(errno);
    }
    return "cannot move " + quoted(path) + " aside";
}

}  // namespace

SaveLock SaveLock::take(const std::filesystem::path& saveFile) {
    SaveLock lock;
    const std::filesystem::path path = lockPathFor(saveFile);
    std::error_code ec;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
    if (std::string why = clearLockPath(path); !why.empty()) {
        lock.why_ = why;
        return lock;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A lock file this player may not write (one a run as root left): a lock needs only
        // read access.
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        lock.why_ = "cannot open " + quoted(path) + ": " + std::strerror(errno);
        return lock;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lock.why_ = quoted(path) + " is not a regular file";
        ::close(fd);
        return lock;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            lock.state_ = State::Busy;
            return lock;
        }
        lock.why_ = "cannot lock " + quoted(path) + ": " + std::strerror(e);
        if (noLocksHere(e)) lock.state_ = State::NoLocks;
        return lock;
    }
    lock.fd_ = fd;
    lock.state_ = State::Held;
    return lock;
}

SaveLock::SaveLock(SaveLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Unavailable)),
      why_(std::move(other.why_)) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::Unavailable);
        why_ = std::move(other.why_);
    }
    return *this;
}

SaveLock::~SaveLock() {
    release();
}

void SaveLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the flock
    fd_ = -1;
    if (state_ == State::Held) state_ = State::Unavailable;
}

std::shared_ptr<StoreBackend> openSaveStore(const std::filesystem::path& given) {
    // A second name for the save (a link to it) locks, and writes, what it names: the link
    // stays a link and the target is replaced.
    const std::filesystem::path saveFile = resolvedSavePath(given);
    SaveLock lock = SaveLock::take(saveFile);
    switch (lock.state()) {
        case SaveLock::State::Busy:
            log::warning("PrefsStore: another running game is using the save " + quoted(given) +
                         "; this one plays on from a copy of it and saves nothing (give it "
                         "--data-dir DIR for a save of its own)");
            return copyOfSave(saveFile, "another running game is using the save " + quoted(given));
        case SaveLock::State::Unavailable:
            // Without the lock a second game could not be told apart from none: play as the
            // busy case does rather than risk two games writing one save.
            log::warning("PrefsStore: " + lock.why() +
                         "; this game plays on from a copy of the save " + quoted(given) +
                         " and saves nothing");
            return copyOfSave(saveFile, lock.why());
        case SaveLock::State::NoLocks:
            log::warning("PrefsStore: " + lock.why() +
                         "; a second game on this save would not be noticed");
            return std::make_shared<FileStore>(saveFile);
        case SaveLock::State::Held:
            break;
    }
    removeStaleTemporaries(saveFile);
    auto store = std::make_shared<FileStore>(saveFile);
    store->adoptLock(std::move(lock));
    return store;
}

}  // namespace engine
