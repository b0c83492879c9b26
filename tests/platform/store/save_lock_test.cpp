// Saves between processes: a second running game never writes over the first one's save, two
// writers never share a temporary file, and a save path that is a device, a FIFO or a socket
// is never opened for writing, moved or replaced, nor waited on. Every case runs real
// processes (fork), with real FIFOs, sockets and (where allowed) device nodes.
#include "platform/store/save_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/core/log.h"
#include "platform/store/prefs_store.h"
#include "support/store_helpers.h"

using namespace engine;
using namespace testsupport;

namespace {

store_format::Decoded onDisk(const fs::path& file) {
    return store_format::decode(readText(file));
}

// Runs `body` in a child process and returns its exit code, or -1 when it was still running
// after `seconds` (then killed): a blocked open shows as -1, never as a hung test.
int inChild(const std::function<int()>& body, double seconds = 20) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child that opens the save as the game does, sets TotalCash, says so on `ready`, then
// waits for a byte on `go` and sets Level7 before it exits.
pid_t firstGame(const fs::path& file, int ready, int go) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    auto store = openSaveStore(file);
    store->setInt("TotalCash", 5000);
    char c = 1;
    if (::write(ready, &c, 1) != 1) ::_exit(3);
    if (::read(go, &c, 1) != 1) ::_exit(4);
    store->setInt("Level7", 1);
    store.reset();
    ::_exit(0);
}

}  // namespace

TEST(SaveLock, ASecondGameOnTheSameSavePlaysFromACopyAndNeverWritesIt) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    {
        FileStore before(file);
        before.setInt("TotalCash", 100);
        before.setInt("Vehicle3", 1);
    }
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t first = firstGame(file, ready[1], go[0]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    {
        log::Capture cap;
        auto second = openSaveStore(file);
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_EQ(cap.lines()[0].level, log::Level::Warning);
        EXPECT_NE(cap.lines()[0].text.find("another running game is using the save '" +
                                           file.string() + "'"),
                  std::string::npos)
            << cap.lines()[0].text;
        EXPECT_EQ(dynamic_cast<FileStore*>(second.get()), nullptr);
        // The save as the first game left it, to play on with; nothing it does reaches the file.
        EXPECT_EQ(second->getInt("TotalCash"), 5000);
        EXPECT_EQ(second->getInt("Vehicle3"), 1);
        second->setInt("TotalCash", 0);
        second->setInt("Vehicle3", 0);
        second->flush();
        EXPECT_EQ(onDisk(file).values.at("TotalCash"), StoreValue(5000));
    }

    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto d = onDisk(file);
    EXPECT_EQ(d.values.at("TotalCash"), StoreValue(5000));
    EXPECT_EQ(d.values.at("Vehicle3"), StoreValue(1));
    EXPECT_EQ(d.values.at("Level7"), StoreValue(1));

    // A game that is killed lets go of the save at once.
    ASSERT_EQ(::write(go[1], "x", 1), 1);  // (the next child finds its go byte waiting)
    const pid_t killed = firstGame(file, ready[1], go[0]);
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    log::Capture cap;
    auto after = openSaveStore(file);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_NE(dynamic_cast<FileStore*>(after.get()), nullptr);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(SaveLock, TwoWritersWithoutTheLockNeverShareATemporaryFileNorShowATornSave) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    // Stores made directly take no lock (tools, a file system without locks): each writes
    // through a temporary file of its own, so every save works and the file is always whole.
    auto writer = [&](int base) {
        return [&file, base] {
            int complaints = 0;
            log::setSink([&](const log::Line& l) { complaints += l.level != log::Level::Info; });
            FileStore s(file);
            for (int i = 0; i < 300; ++i) s.setInt("Key" + std::to_string(base + i % 10), i);
            return complaints == 0 ? 0 : 1;
        };
    };
    std::fflush(nullptr);
    const pid_t a = ::fork();
    if (a == 0) ::_exit(writer(0)());
    const pid_t b = ::fork();
    if (b == 0) ::_exit(writer(100)());
    int reads = 0, torn = 0;
    for (int alive = 2; alive > 0;) {
        std::string text;
        if (!FileLayer::real()->read(file, text, FileStore::kMaxFileBytes)) {
            ++reads;
            torn += store_format::decode(text).status != store_format::Decoded::Status::Ok;
        }
        alive = 0;
        for (pid_t p : {a, b}) alive += ::kill(p, 0) == 0 && ::waitpid(p, nullptr, WNOHANG) == 0;
        if (alive == 0) break;
    }
    int status = 0;
    for (pid_t p : {a, b}) {
        if (::waitpid(p, &status, 0) == p) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(onDisk(file).status, store_format::Decoded::Status::Ok);
}

namespace {

enum class Special { Fifo, Socket, Device };

// Makes a FIFO, a bound socket or a character device (the null device's numbers) at `p`;
// false where the system refuses (a device node needs privileges).
bool makeSpecial(Special kind, const fs::path& p) {
    switch (kind) {
        case Special::Fifo:
            return ::mkfifo(p.c_str(), 0644) == 0;
        case Special::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (p.native().size() >= sizeof addr.sun_path) return false;
            std::strcpy(addr.sun_path, p.c_str());
            const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            return ok;
        }
        case Special::Device:
            return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    return false;
}

mode_t typeAt(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST(SaveLock, ASaveThatIsNotARegularFileIsLeftAloneAndTheGamePlaysFromMemory) {
    struct Case {
        const char* what;
        Special kind;
        const char* specialName;  // where the special file is
        bool withSave;            // a good save.json as well
        const char* said;         // in the error line
    };
    const Case cases[] = {
        {"the save is a FIFO", Special::Fifo, "save.json", false, "not a regular file but a FIFO"},
        {"the save is a socket", Special::Socket, "save.json", false, "but a socket"},
        {"the save is a device", Special::Device, "save.json", false, "but a character device"},
        {"the backup is a FIFO, the save missing", Special::Fifo, "save.json.bak", false,
         "not a regular file but a FIFO"},
        // The save is still written, without its backup step.
        {"the backup is a device, the save good", Special::Device, "save.json.bak", true,
         "the save is written without a backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "save.json";
        const fs::path special = dir / c.specialName;
        if (c.withSave) {
            FileStore s(file);
            s.setInt("TotalCash", 40);
            fs::remove(dir / "save.json.bak");
        }
        if (!makeSpecial(c.kind, special)) {
            std::printf("[ skipped ] %s: cannot make it here\n", c.what);
            continue;
        }
        const mode_t type = typeAt(special);
        const int code = inChild([&] {
            std::vector<std::string> lines;
            log::setSink([&](const log::Line& l) { lines.push_back(l.text); });
            auto store = openSaveStore(file);
            store->setInt("TotalCash", 77);
            store->setInt("Level1", 1);
            if (store->getInt("TotalCash") != 77) return 10;
            store->flush();
            store.reset();
            if (lines.size() != 1) return 11;
            if (lines[0].find("'" + special.string() + "'") == std::string::npos) return 12;
            if (lines[0].find(c.said) == std::string::npos) return 13;
            return 0;
        });
        EXPECT_EQ(code, 0) << "-1: blocked; 10: value lost; 11: not one line; 12: no path; "
                              "13: not the reason";
        EXPECT_EQ(typeAt(special), type) << "the special file was replaced or moved";
        std::vector<std::string> want{"save.json.lock", c.specialName};
        if (c.withSave) want.insert(want.begin(), "save.json");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dir.names(), want);
        if (c.withSave) {
            EXPECT_EQ(onDisk(file).values.at("TotalCash"), StoreValue(77));
        }
    }
}

TEST(FileStore, AFolderWhereTheTemporaryFileGoesIsMovedAsideAndTheSaveGoesOn) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    FileStore s(file);
    s.setInt("A", 1);
    fs::create_directories(s.tempPath());
    writeText(s.tempPath() / "keep.txt", "mine");
    log::Capture cap;
    s.setInt("A", 2);
    EXPECT_FALSE(s.pendingWrite());
    EXPECT_EQ(onDisk(file).values.at("A"), StoreValue(2));
    const fs::path aside = s.tempPath().native() + ".corrupt-1";
    EXPECT_EQ(readText(aside / "keep.txt"), "mine");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].text.find("moved it aside to '" + aside.string() + "'"),
              std::string::npos);
    s.setInt("A", 3);
    EXPECT_EQ(onDisk(file).values.at("A"), StoreValue(3));
}

namespace {

// Odd files beside the save, as a real game meets them: made by the game's own process (the
// temporary names carry its pid) before it opens the save.
struct Beside {
    const char* what;
    const char* name;  // after "save.json"; "<pid>" is the process's id
    bool folder;       // a folder, else a FIFO
    bool movedAside;   // the folder is found as <name>.corrupt-1 afterwards
};

std::string besideName(const char* name, pid_t pid) {
    std::string s = std::string("save.json") + name;
    if (const size_t at = s.find("<pid>"); at != std::string::npos)
        s.replace(at, 5, std::to_string(pid));
    return s;
}

}  // namespace

TEST(SaveLock, OddFilesBesideTheSaveNeverStopItBeingWritten) {
    const Beside cases[] = {
        {"a folder at the backup", ".bak", true, true},
        {"a FIFO at the temporary file", ".tmp.<pid>", false, false},
        {"a FIFO at the backup's temporary file", ".bak.tmp.<pid>", false, false},
        {"a folder at the backup's temporary file", ".bak.tmp.<pid>", true, true},
    };
    for (const Beside& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "save.json";
        {
            FileStore s(file);
            s.setInt("TotalCash", 40);
            s.setInt("TotalCash", 41);  // a backup exists
        }
        fs::remove(dir / "save.json.bak");
        const int code = inChild([&] {
            const fs::path odd = dir / besideName(c.name, ::getpid());
            if (c.folder ? !fs::create_directory(odd) : ::mkfifo(odd.c_str(), 0644) != 0) return 20;
            if (c.folder) std::ofstream(odd / "keep") << "the player's";
            std::vector<std::string> lines;
            log::setSink([&](const log::Line& l) { lines.push_back(l.text); });
            auto store = openSaveStore(file);
            store->setInt("TotalCash", 77);
            store->setInt("Level1", 1);
            store.reset();
            for (const std::string& l : lines)
                if (l.find("cannot save") != std::string::npos) return 11;
            if (c.movedAside) {
                if (!fs::exists(fs::path(odd.string() + ".corrupt-1") / "keep")) return 12;
            } else if (!fs::is_fifo(odd)) {
                return 13;
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << "-1: blocked; 11: a save failed; 12: the folder not moved aside; "
                              "13: the special file replaced; 20: cannot make it";
        EXPECT_EQ(onDisk(file).values.at("TotalCash"), StoreValue(77));
        EXPECT_EQ(onDisk(file).values.at("Level1"), StoreValue(1));
        EXPECT_EQ(onDisk(dir / "save.json.bak").values.at("TotalCash"), StoreValue(77));
    }
}

// A save this player cannot read (left by a run as root, or behind an I/O error) is not
// "corrupt": it is neither moved nor written over, and the game plays from an empty store in
// memory, saying why.
TEST(SaveLock, ASaveThePlayerCannotReadIsLeftAsItIs) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    {
        FileStore s(file);
        s.setInt("TotalCash", 40);
    }
    const std::string before = readText(file);
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(file.c_str(), 0600);
    const bool root = ::geteuid() == 0;
    if (!root) ::chmod(file.c_str(), 0);
    const int code = inChild([&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 20;  // as "nobody"
        std::vector<std::string> lines;
        log::setSink([&](const log::Line& l) { lines.push_back(l.text); });
        auto store = openSaveStore(file);
        if (store->hasKey("TotalCash")) return 10;
        store->setInt("TotalCash", 77);
        if (store->getInt("TotalCash") != 77) return 11;
        store.reset();
        for (const std::string& l : lines)
            if (l.find("cannot read '" + file.string() + "' (Permission denied)") !=
                std::string::npos)
                return 0;
        return 12;
    });
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(code, 0) << "10: it read the save; 11: the value lost; 12: not said why; 20: no user";
    EXPECT_EQ(readText(file), before);
    std::vector<std::string> want{"save.json", "save.json.lock"};
    EXPECT_EQ(dir.names(), want);
}

namespace {

enum class AtLock { Folder, Fifo, Socket, LinkToFolder, ReadOnlyFile, None };

// Drops to the "nobody" user when run as root (so that permissions hold); false on failure.
bool asNobody() {
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

}  // namespace

// Whatever stands at the lock path, and whatever name the save is given, two games never both
// write it: the second one always finds the first one's lock.
TEST(SaveLock, TheLockNeverFailsOpen) {
    struct Case {
        const char* what;
        AtLock atLock;
        const char* firstName;   // the name the first game is given
        const char* secondName;  // and the second
        bool nobody;             // both run as another user than the lock file's owner
    };
    const Case cases[] = {
        {"a folder at the lock", AtLock::Folder, "save.json", "save.json", false},
        {"a FIFO at the lock", AtLock::Fifo, "save.json", "save.json", false},
        {"a socket at the lock", AtLock::Socket, "save.json", "save.json", false},
        {"a link to a folder at the lock", AtLock::LinkToFolder, "save.json", "save.json", false},
        {"a lock file the player cannot write", AtLock::ReadOnlyFile, "save.json", "save.json",
         true},
        {"a second name for the save", AtLock::None, "link.json", "save.json", false},
        {"the second game by the second name", AtLock::None, "save.json", "link.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        const fs::path file = dir / "save.json", lock = dir / "save.json.lock";
        {
            FileStore before(file);
            before.setInt("TotalCash", 100);
        }
        ::chmod(file.c_str(), 0666);
        fs::create_symlink("save.json", dir / "link.json");
        switch (c.atLock) {
            case AtLock::Folder:
                fs::create_directory(lock);
                break;
            case AtLock::Fifo:
                ASSERT_TRUE(makeSpecial(Special::Fifo, lock));
                break;
            case AtLock::Socket:
                if (!makeSpecial(Special::Socket, lock)) continue;
                break;
            case AtLock::LinkToFolder:
                fs::create_directory(dir / "elsewhere");
                fs::create_symlink(dir / "elsewhere", lock);
                break;
            case AtLock::ReadOnlyFile:
                std::ofstream(lock).flush();
                ::chmod(lock.c_str(), 0444);
                break;
            case AtLock::None:
                break;
        }
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        std::fflush(nullptr);
        const pid_t first = ::fork();
        if (first == 0) {
            if (c.nobody && !asNobody()) ::_exit(2);
            auto store = openSaveStore(dir / c.firstName);
            store->setInt("TotalCash", 5000);
            char b = 1;
            if (::write(ready[1], &b, 1) != 1) ::_exit(3);
            if (::read(go[0], &b, 1) != 1) ::_exit(4);
            store->setInt("Level7", 1);
            store.reset();
            ::_exit(0);
        }
        char b;
        ASSERT_EQ(::read(ready[0], &b, 1), 1);
        const int code = inChild([&] {
            if (c.nobody && !asNobody()) return 20;
            std::vector<std::string> lines;
            log::setSink([&](const log::Line& l) { lines.push_back(l.text); });
            auto second = openSaveStore(dir / c.secondName);
            if (dynamic_cast<FileStore*>(second.get())) return 10;  // it would write
            second->setInt("TotalCash", 0);
            second->flush();
            for (const std::string& l : lines)
                if (l.find("another running game is using the save") != std::string::npos) return 0;
            return 11;
        });
        EXPECT_EQ(code, 0)
            << "-1: blocked; 10: the second game writes the save; 11: not said; 20: no user";
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
        const auto d = onDisk(file);
        EXPECT_EQ(d.values.at("TotalCash"), StoreValue(5000));
        EXPECT_EQ(d.values.at("Level7"), StoreValue(1));
        EXPECT_TRUE(fs::is_symlink(dir / "link.json")) << "the second name stays a link";
        if (c.atLock == AtLock::Folder || c.atLock == AtLock::Fifo ||
            c.atLock == AtLock::LinkToFolder) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "save.json.lock.corrupt-1")));
        }
    }
}
