// The kill test: a forked child sets random values on a FileStore as fast as it can and
// reports each set that returned through a pipe; the parent SIGKILLs it at random moments.
// After every kill a fresh FileStore on the same file must load without a complaint and hold
// exactly the state after the last reported set, or after the one set that followed it (the
// child may have finished a set it had not reported yet). The next child goes on from there.
// One run in ten first tears the file, so that kills also hit the recovery path.
//
// The real file layer (with fsync) is used when it is fast enough; on a disk where a synced
// write takes longer than ~4 ms the test switches to a layer that skips fsync (kills do not
// need power-loss durability). GS_KILL_SEED=<n> repeats a run; GS_KILL_COUNT=<n> sets how many
// kills (default 600) and GS_KILL_SECONDS=<n> the time limit (default 25 s; at least 200 kills
// must fit in it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "platform/core/log.h"
#include "platform/store/prefs_store.h"
#include "support/store_helpers.h"

using namespace engine;
using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChildError = 0xFFFFFFFFu;  // the child logged an error
constexpr int kOpsPerChild = 4000;

struct SetOp {
    std::string key;
    StoreValue value;
};

std::vector<SetOp> randomOps(std::mt19937_64& rng, int n) {
    std::vector<SetOp> ops;
    ops.reserve(n);
    for (int i = 0; i < n; ++i) {
        SetOp op;
        int k = static_cast<int>(rng() % 30);
        op.key = (k < 10 ? "Level" : k < 20 ? "Vehicle" : "Key_") + std::to_string(k);
        switch (rng() % 4) {
            case 0:
                op.value = static_cast<int>(static_cast<std::uint32_t>(rng()));
                break;
            case 1:
                op.value = static_cast<int>(rng() % 3000);
                break;
            case 2:
                op.value = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
                break;  // any bits
            default:
                op.value = static_cast<float>(rng() % 1000) / 64.0f;
                break;
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

void applyOp(StoreValueMap& m, const SetOp& op) {
    m.insert_or_assign(op.key, op.value);
}

void writeAll(int fd, std::uint32_t v) {
    const char* p = reinterpret_cast<const char*>(&v);
    std::size_t done = 0;
    while (done < sizeof v) {
        ssize_t n = ::write(fd, p + done, sizeof v - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(4);
        done += static_cast<std::size_t>(n);
    }
}

// The child: load, then set op after op, reporting each returned set. Never returns.
[[noreturn]] void runChild(const fs::path& file, const std::vector<SetOp>& ops, int out,
                           bool skipSync, bool reportComplaints) {
    log::setSink([out, reportComplaints](const log::Line& line) {
        if (reportComplaints && line.level != log::Level::Info) writeAll(out, kChildError);
    });
    std::shared_ptr<FileLayer> layer;
    if (skipSync) {
        auto l = std::make_shared<FaultyLayer>();
        l->skipSync = true;
        layer = l;
    }
    FileStore store(file, layer);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (const int* v = std::get_if<int>(&ops[i].value))
            store.setInt(ops[i].key, *v);
        else
            store.setFloat(ops[i].key, std::get<float>(ops[i].value));
        writeAll(out, static_cast<std::uint32_t>(i));
    }
    ::_exit(0);
}

// The child's reports as they came through the pipe.
struct Reports {
    std::vector<std::uint32_t> got;
    std::string partial;
};

// Reads reports until `want` arrived, the pipe closed or `timeout` passed.
void readReports(int fd, Reports& r, std::size_t want, Clock::duration timeout) {
    auto until = Clock::now() + timeout;
    char buf[4096];
    std::vector<std::uint32_t>& got = r.got;
    std::string& partial = r.partial;
    while (got.size() < want) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        partial.append(buf, static_cast<std::size_t>(n));
        while (partial.size() >= 4) {
            std::uint32_t v;
            std::memcpy(&v, partial.data(), 4);
            got.push_back(v);
            partial.erase(0, 4);
        }
    }
}

void drainReports(int fd, Reports& got) {
    readReports(fd, got, std::numeric_limits<std::size_t>::max(), std::chrono::seconds(5));
}

std::size_t corruptCopies(const TempDir& dir) {
    std::size_t n = 0;
    for (const auto& name : dir.names()) n += name.find("corrupt") != std::string::npos;
    return n;
}

// Time for one synced write of a 30-key store on this disk.
double syncedSetMillis(const fs::path& dir) {
    FileStore s(dir / "probe.json");
    for (int i = 0; i < 30; ++i) s.setInt("Key" + std::to_string(i), i);
    auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) s.setInt("Key0", 100 + i);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 20;
}

}  // namespace

TEST(FileStoreKill, RandomKillsNeverLoseAReturnedSetNorLeaveABadFile) {
    const int wantKills =
        std::getenv("GS_KILL_COUNT") ? std::atoi(std::getenv("GS_KILL_COUNT")) : 600;
    const auto budget = std::chrono::seconds(
        std::getenv("GS_KILL_SECONDS") ? std::atoi(std::getenv("GS_KILL_SECONDS")) : 25);
    std::uint64_t seed = std::getenv("GS_KILL_SEED")
                             ? std::strtoull(std::getenv("GS_KILL_SEED"), nullptr, 10)
                             : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    SCOPED_TRACE("GS_KILL_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);

    TempDir dir;
    const fs::path file = dir / "save.json";
    const double setMs = syncedSetMillis(dir.path());
    const bool skipSync = setMs > 4.0;

    StoreValueMap model;  // the state on disk, as verified after the previous kill
    int kills = 0, runs = 0, newerThanReported = 0, leftTmp = 0, duringLoad = 0, recoveryRuns = 0;
    std::size_t totalSets = 0;
    double opMicros = 200;  // running estimate of one set in the child
    const auto start = Clock::now();

    while (kills < wantKills && Clock::now() - start < budget) {
        ++runs;
        std::vector<SetOp> ops = randomOps(rng, kOpsPerChild);

        // One run in ten starts from a torn file, so kills also land in the recovery (move the
        // bad file aside, restore the backup, write it back). The state to expect is then the
        // backup's.
        const bool recoveryRun = fs::exists(file) && rng() % 10 == 0;
        if (recoveryRun) {
            ++recoveryRuns;
            std::string text = readText(file);
            writeText(file, text.substr(0, rng() % (text.rfind('}') + 1)));
            auto bak = store_format::decode(readText(dir / "save.json.bak"));
            model = bak.status == store_format::Decoded::Status::Ok ? bak.values : StoreValueMap{};
        }
        const std::size_t corruptBefore = corruptCopies(dir);

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            runChild(file, ops, fds[1], skipSync, !recoveryRun);
        }
        ::close(fds[1]);

        // When to kill: right away (during the load or the first set), or after a random
        // number of reported sets plus a random fraction of a set's time.
        Reports pipeReports;
        auto forked = Clock::now();
        if (rng() % 8 == 0) {
            ::usleep(static_cast<useconds_t>(rng() % 400));
        } else {
            std::size_t after = rng() % 12;
            readReports(fds[0], pipeReports, after, std::chrono::seconds(5));
            ::usleep(
                static_cast<useconds_t>(rng() % static_cast<std::uint64_t>(opMicros * 1.5 + 1)));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        drainReports(fds[0], pipeReports);
        const std::vector<std::uint32_t>& reports = pipeReports.got;
        ::close(fds[0]);
        auto lived = Clock::now() - forked;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;

        // Reports: 0, 1, 2, ... in order, and no error in the child.
        for (std::size_t i = 0; i < reports.size(); ++i) {
            ASSERT_NE(reports[i], kChildError)
                << "the child logged a warning or error, run " << runs;
            ASSERT_EQ(reports[i], i) << "run " << runs;
        }
        const std::size_t n = reports.size();
        totalSets += n;
        if (n > 2) {
            double per =
                std::chrono::duration<double, std::micro>(lived).count() / static_cast<double>(n);
            opMicros = 0.8 * opMicros + 0.2 * per;
        }
        if (n == 0) ++duringLoad;
        // (Each child writes under a name of its own, which only it would clear on a load.)
        bool left = false;
        for (const auto& name : dir.names())
            if (name.find(".tmp.") != std::string::npos) left = fs::remove(dir / name);
        leftTmp += left;

        StoreValueMap reported = model;
        for (std::size_t i = 0; i < n; ++i) applyOp(reported, ops[i]);
        StoreValueMap oneMore = reported;
        if (n < ops.size()) applyOp(oneMore, ops[n]);

        // A fresh store on the same file: no complaint, and the reported state (or one more).
        // (After a recovery run killed before it had moved the torn file aside, the fresh store
        // does that recovery itself, and says so.)
        log::Capture cap;
        FileStore after(file);
        if (!recoveryRun) {
            ASSERT_TRUE(cap.lines().empty()) << "run " << runs << ": " << cap.lines().front().text;
            ASSERT_EQ(corruptCopies(dir), corruptBefore) << "run " << runs;
        }
        StoreValueMap got = snapshot(after);
        bool isReported = sameMaps(got, reported);
        bool isOneMore = !isReported && sameMaps(got, oneMore);
        ASSERT_TRUE(isReported || isOneMore)
            << "run " << runs << ": after " << n << " reported sets the file holds neither state";
        newerThanReported += isOneMore;
        model = std::move(got);

        // The backup is always a whole file too.
        if (fs::exists(dir / "save.json.bak")) {
            auto d = store_format::decode(readText(dir / "save.json.bak"));
            ASSERT_EQ(d.status, store_format::Decoded::Status::Ok)
                << "run " << runs << ": " << d.error;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf(
        "[ kill test ] %d kills in %d runs, %.1f s; %zu reported sets; layer: %s (a synced set "
        "takes %.2f ms here); killed before the first report: %d; state newer than the last "
        "report: %d; kills that left a temporary file: %d; runs that started from a torn file: %d; "
        "seed %llu\n",
        kills, runs, seconds, totalSets, skipSync ? "no fsync" : "real, with fsync", setMs,
        duringLoad, newerThanReported, leftTmp, recoveryRuns,
        static_cast<unsigned long long>(seed));
    EXPECT_GE(kills, std::min(wantKills, 200));
}
