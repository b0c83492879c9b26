// PrefsStore costs: a SetInt that writes the whole 30-key file store through (with and without
// fsync), a GetInt, and the same on the in-memory store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/store/prefs_store.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder for one benchmark, removed afterwards.
struct BenchDir {
    fs::path path;
    BenchDir() {
        std::random_device rd;
        // The process id keeps parallel runs apart, and the random number keeps apart the folders
        // made within one process.
        path = fs::temp_directory_path() /
               ("gs-bench-store-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~BenchDir() {
        // The overload with an error code does not throw when the folder cannot be removed, which
        // matters in a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The real file system without fsync: what the write costs apart from the disk flush.
class NoSyncLayer : public engine::RealFileLayer {
  public:
    // An empty error code means success, so the store carries on as if the data had been flushed.
    // All other file work is inherited from the real layer.
    std::error_code syncFile(const fs::path&) override { return {}; }
    std::error_code syncDir(const fs::path&) override { return {}; }
};

// Makes 10 + 10 + 9 + 1 = 30 keys. SoundVolume has to stay last, because fill() leaves out the
// last key in its integer loop and stores that one as a float.
std::vector<std::string> keys30() {
    std::vector<std::string> k;
    for (int i = 0; i < 10; ++i) k.push_back("Level" + std::to_string(i));
    for (int i = 0; i < 10; ++i) k.push_back("Vehicle" + std::to_string(i));
    k.insert(k.end(), {"TotalCash", "SelectMode", "ModeChange", "MyControl", "Money",
                       "CurrentPlayer", "Van1Unlock", "TimesOfDay", "Arcade_HighScore"});
    k.push_back("SoundVolume");
    return k;
}

void fill(engine::StoreBackend& s) {
    auto k = keys30();
    // The value is the key's index, so Vehicle7 holds 17 and TotalCash holds 20 when a benchmark
    // starts.
    for (std::size_t i = 0; i + 1 < k.size(); ++i) s.setInt(k[i], static_cast<int>(i));
    s.setFloat("SoundVolume", 1.0f);
}

void BM_FileStoreSetInt(benchmark::State& state) {
    BenchDir dir;
    std::shared_ptr<engine::FileLayer> layer;
    // Argument 0 passes the layer without fsync. With argument 1 the pointer stays null, the case
    // labelled as the real layer.
    if (state.range(0) == 0) layer = std::make_shared<NoSyncLayer>();
    engine::FileStore s(dir.path / "save.json", layer);
    fill(s);
    int v = 0;
    for (auto _ : state) s.setInt("TotalCash", ++v);  // a new value each time: a real write
    state.SetLabel(state.range(0) ? "real layer, fsync" : "no fsync");
}
BENCHMARK(BM_FileStoreSetInt)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The fill leaves TotalCash at 20, so the first pass still changes it to 7; the passes after that
// repeat the stored value.
void BM_FileStoreSetIntUnchanged(benchmark::State& state) {
    BenchDir dir;
    engine::FileStore s(dir.path / "save.json");
    fill(s);
    for (auto _ : state) s.setInt("TotalCash", 7);  // the same value: nothing is written
}
BENCHMARK(BM_FileStoreSetIntUnchanged);

void BM_FileStoreGetInt(benchmark::State& state) {
    BenchDir dir;
    engine::FileStore s(dir.path / "save.json");
    fill(s);
    for (auto _ : state) benchmark::DoNotOptimize(s.getInt("Vehicle7"));
}
BENCHMARK(BM_FileStoreGetInt);

void BM_PrefsStoreGetIntOverFileStore(benchmark::State& state) {
    BenchDir dir;
    auto s = std::make_shared<engine::FileStore>(dir.path / "save.json");
    fill(*s);
    engine::PrefsStore::use(s);
    for (auto _ : state) benchmark::DoNotOptimize(engine::PrefsStore::GetInt("Vehicle7", 0));
    // The store was installed through a static call, so it is taken out again before this
    // function's folder is deleted. Otherwise later calls in the process could still reach a store
    // whose file is gone.
    engine::PrefsStore::use(nullptr);
}
BENCHMARK(BM_PrefsStoreGetIntOverFileStore);

void BM_MemoryStoreSetInt(benchmark::State& state) {
    engine::MemoryStore s;
    fill(s);
    int v = 0;
    for (auto _ : state) s.setInt("TotalCash", ++v);
}
BENCHMARK(BM_MemoryStoreSetInt);

void BM_FileStoreLoad(benchmark::State& state) {
    BenchDir dir;
    {
        // The inner block ends this store's life before timing starts, so the loop opens a file
        // that no other store object holds.
        engine::FileStore s(dir.path / "save.json");
        fill(s);
    }
    for (auto _ : state) {
        // A new store for each pass makes the file be opened afresh; asking for a key makes the
        // pass depend on the loaded contents.
        engine::FileStore s(dir.path / "save.json");
        benchmark::DoNotOptimize(s.hasKey("TotalCash"));
    }
}
BENCHMARK(BM_FileStoreLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
