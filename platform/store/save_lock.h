// One running game per save: the lock that keeps a second game from writing its stale copy
// of the progress over the first one's.
//
// SaveLock::take(<file>) takes an exclusive flock(2) on <file>.lock, next to the save (the
// folder and the lock file are made when missing). It never waits. The kernel drops the lock
// when the holder ends, however it ends (a kill, a crash), so a lock is never left stale; the
// lock file itself stays in the folder, empty, and is never removed (removing it could let two
// games each lock a file of their own). The lock file is opened close-on-exec, so a program
// the game starts (the web-address opener) does not inherit it.
//
// openSaveStore(<file>) is how the game opens its save:
// - lock taken: the stale temporary files of games that died mid-write are removed and a
//   FileStore on <file> holds the lock for its lifetime;
// - lock held by another running game: one warning line says so, and this game plays on from
//   an in-memory copy of the save as it was, never writing it;
// - no lock to be had because this file system has none: one warning line, and a FileStore
//   as before;
// - no lock to be had for any other reason (the lock file cannot be made, a read-only
//   folder): one warning line, and the game plays from a copy as in the busy case. The lock
//   never fails open.
// What stands at the lock path and is not a regular file (a folder, FIFO, socket, device, a
// symbolic link) is moved aside to <file>.lock.corrupt-<n>; a lock file this player cannot
// write is locked through read access. The lock, temporary and backup names are made from
// the save's resolved path: a second name for the save (a symbolic link to it) takes the same
// lock, and writes go to the link's target, the link staying a link.
//
// The browser build has no flock: there the same decision is made with the Web Locks API (or
// a rule of one game per browser), behind the same openSaveStore.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class StoreBackend;

class SaveLock {
  public:
    enum class State {
        Held,         // this process holds the lock
        Busy,         // another process holds it
        Unavailable,  // it could not be taken (why() says why)
        NoLocks       // this file system has no locks (why() says so)
    };

    static SaveLock take(const std::filesystem::path& saveFile);
    static std::filesystem::path lockPathFor(const std::filesystem::path& saveFile);

    SaveLock() = default;
    SaveLock(SaveLock&& other) noexcept;
    SaveLock& operator=(SaveLock&& other) noexcept;
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    const std::string& why() const { return why_; }
    // Lets the lock go (the destructor does it too).
    void release();

  private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string why_;
};

std::shared_ptr<StoreBackend> openSaveStore(const std::filesystem::path& saveFile);

// The save's path with every symbolic link resolved, when it goes through one; else as given.
std::filesystem::path resolvedSavePath(const std::filesystem::path& saveFile);

}  // namespace engine
