// A whole session of the game in its window, as a player at the desk has it: the demo plays
// from the boot screen through the story levels, the checkpoint levels, an arcade run and the
// test drive, with the renderer drawing every frame into the window (Mesa's software
// rasteriser, two threads) and the sound mixed by the audio library (its silent output unless
// ALSOFT_DRIVERS says otherwise). Every frame advances 1/60 s, as at the window's 60 frames a
// second, but the loop does not wait for the clock.
//
// Reported: the process's peak resident memory over the session (peak_MB), and the peak
// reached by the time each scene was left (the first visit of each name; MB_<scene>), so a
// climb shows where it happens. The log line adds, per scene left, the resident memory at that
// moment and the heap in use, so a peak made of passing allocations shows apart from what stays.
// Where no display is set, a private Xvfb is started; with neither the benchmark skips with a
// message.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_mode.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/window/window.h"
#include "tests/support/private_display.h"

namespace {

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double heapMegabytes() {
    return mallinfo2().uordblks / (1024.0 * 1024.0);
}

struct Left {
    std::string scene;
    double peak, resident, heap;
};

void BM_WindowSessionPeakMemory(benchmark::State& state) {
    // Read by the drivers when they load, so before the first window.
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    testsupport::PrivateDisplay
        display;  // for as long as the benchmark runs, when no display is set
    display.start("1280x1024x24");
    if (!engine::displayAvailable()) {
        state.SkipWithError("no display and no Xvfb: the window session cannot be measured here");
        return;
    }
    engine::log::Sink quiet = engine::log::setSink({});
    std::vector<Left> leaving;  // each scene as it was left
    std::string stuck;
    for (auto _ : state) {
        app::VisualOptions o;
        o.setup.buildList = std::string(GS_SOURCE_DIR) + "/scenes/build_list.json";
        o.setup.coins = 1500;
        o.setup.openLinks = false;
        o.demo = true;
        o.sound = true;
        o.fixedDt = 1.0 / 60;
        o.frameCap = 0;
        std::string scene;
        o.beforeFrame = [&](engine::Engine& e, engine::WindowEvents&, uint64_t) {
            if (e.sceneName() == scene) return;
            if (!scene.empty())
                leaving.push_back({scene, peakMegabytes(), residentMegabytes(), heapMegabytes()});
            scene = e.sceneName();
        };
        std::ostringstream out, err;
        const int code = app::runGameWindow(o, out, err);
        if (!scene.empty())
            leaving.push_back({scene, peakMegabytes(), residentMegabytes(), heapMegabytes()});
        if (code != 0)
            stuck = "the session ended with code " + std::to_string(code) + ": " + err.str();
    }
    engine::log::setSink(quiet);
    if (!stuck.empty()) {
        state.SkipWithError(stuck.c_str());
        return;
    }
    state.counters["peak_MB"] = peakMegabytes();
    std::map<std::string, bool> seen;
    for (const Left& l : leaving) {
        if (seen[l.scene]) continue;
        seen[l.scene] = true;
        state.counters["MB_" + l.scene] = l.peak;
    }
    // The climb in the order it happened, for the eye: peak / resident / heap in use, in MB.
    std::cout << "memory when each scene was left (peak/resident/heap MB):";
    for (const Left& l : leaving)
        std::cout << " " << l.scene << " " << static_cast<int>(l.peak + 0.5) << "/"
                  << static_cast<int>(l.resident + 0.5) << "/" << static_cast<int>(l.heap + 0.5);
    std::cout << "\n";
}
BENCHMARK(BM_WindowSessionPeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
