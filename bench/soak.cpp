// The long soak: the soak scene (tests/soak/soak_scene.h) for an hour of game time, or as
// long as asked, printing its figures per tenth of the run and whether anything grew.
//
//   bench_soak [--minutes M] [--dt S] [--per-frame N] [--seed N] [--progress]
//
// Exit code 0: flat; 1: something grew (named on the last lines); 2: a bad command line.
// Build it in the release preset for figures of a shipped build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/soak/soak_scene.h"

namespace {

// Accepts the text only when strtod reads at least one character and stops at the very end, so
// "12" passes while "" and "12x" fail. The output is overwritten even on failure, so a caller must
// test the result before using it.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Hands back the exit code for a bad command line, so main can print the reason and leave in one
// return statement.
int usage(const char* why) {
    std::fprintf(stderr,
                 "bench_soak: %s\nusage: bench_soak [--minutes M] [--dt S] [--per-frame N] [--seed "
                 "N] [--progress]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    soak::Options options;
    options.seconds = 60 * 60;
    bool progress = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        double v = 0;
        // The one option without a value, so it is taken before the check below that demands a
        // number after the name.
        if (opt == "--progress") {
            progress = true;
            continue;
        }
        if (i + 1 >= argc || !number(argv[i + 1], v))
            return usage((opt + " needs a number").c_str());
        ++i;
        // Each branch tests name and range together, so a value out of range falls through to the
        // same message as an unknown name: "--dt 2" ends in "bad option or value: --dt 2". The
        // index has already moved on, so argv[i] is the value here.
        if (opt == "--minutes" && v > 0)
            options.seconds = v * 60;
        else if (opt == "--dt" && v > 0 && v <= 1)
            options.dt = v;
        else if (opt == "--per-frame" && v >= 1 && v <= 1000)
            options.perFrame = static_cast<int>(v);
        else if (opt == "--seed" && v >= 0)
            options.seed = static_cast<uint64_t>(v);
        else
            return usage(("bad option or value: " + opt + " " + argv[i]).c_str());
    }
    if (options.seconds < 10)
        return usage("run at least 10 simulated seconds (one sample a second, ten tenths)");

    std::printf("soak: %.1f simulated minutes at dt %.4f s, %d copies a frame, seed %llu\n",
                options.seconds / 60, options.dt, options.perFrame,
                static_cast<unsigned long long>(options.seed));
    // Redirected output is buffered; flushing puts this heading out before the long run starts and
    // before the progress lines on stderr.
    std::fflush(stdout);
    const soak::Result r = soak::runSoak(options, [&](const soak::Sample& s) {
        // The cast drops the fraction before the test, so a sample at 120.02 s counts as 120 and
        // is printed as minute 2.
        if (progress && static_cast<long>(s.time) % 60 == 0)
            std::fprintf(
                stderr,
                "  %5.0f min  live %zu  routines %zu  delayed %zu  rss %zu KiB  heap %zu KiB\n",
                s.time / 60, s.live, s.routines, s.delayed, s.rssKb, s.heapKb);
    });
    const auto tenths = soak::tenths(r.samples);

    std::printf(
        "\n  tenth  minutes        live  routines   delayed    rss KiB   heap KiB   (maxima)\n");
    for (size_t k = 0; k < tenths.size(); ++k) {
        const soak::Tenth& t = tenths[k];
        std::printf("  %5zu  %6.1f-%-6.1f %6zu %9zu %9zu %10zu %10zu\n", k + 1, t.from / 60,
                    t.to / 60, t.live, t.routines, t.delayed, t.rssKb, t.heapKb);
    }
    // The rate falls back to 0 when no real time was measured, which avoids a division by zero.
    std::printf("\n  frames %llu (%.0f a real second), real time %.1f s\n",
                static_cast<unsigned long long>(r.frames),
                r.realSeconds > 0 ? static_cast<double>(r.frames) / r.realSeconds : 0.0,
                r.realSeconds);
    std::printf(
        "  pieces copied %llu, removed %llu; coins %llu, flashes %llu, lamp shows %llu; error "
        "lines %zu\n",
        static_cast<unsigned long long>(r.spawned), static_cast<unsigned long long>(r.removed),
        static_cast<unsigned long long>(r.coins), static_cast<unsigned long long>(r.flashes),
        static_cast<unsigned long long>(r.lampShows), r.errorLines);

    const auto growth = soak::growthFound(tenths);
    // Logged errors fail the run even when nothing grew: the loop below then prints nothing, the
    // error line follows and the exit code is 1.
    if (growth.empty() && r.errorLines == 0) {
        std::printf("  flat: no growth from the first tenth to the last beyond noise\n");
        return 0;
    }
    for (const std::string& g : growth) std::printf("  GROWTH: %s\n", g.c_str());
    if (r.errorLines) std::printf("  ERRORS: %zu error lines were logged\n", r.errorLines);
    return 1;
}
