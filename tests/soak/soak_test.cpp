// Soak: half an hour of game time in a scene that copies and removes objects every frame
// must keep its live objects, routines, delayed calls and memory flat.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/soak/soak_scene.h"

#ifdef GS_SOAK_ASAN
// The address sanitizer holds freed memory back (256 MiB by default) before reusing it, so
// resident memory climbs for minutes of this churn before it levels off. A smaller hold
// levels off within the first tenth; a use after free is still caught for the last 32 MiB
// of frees, far more than a frame's worth.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}
#endif

namespace {

std::string table(const std::vector<soak::Tenth>& tenths) {
    std::ostringstream out;
    out << "  minutes      live  routines   delayed   rss KiB  heap KiB\n";
    for (const soak::Tenth& t : tenths) {
        char line[128];
        std::snprintf(line, sizeof line, "  %5.1f-%-5.1f %6zu %9zu %9zu %9zu %9zu\n", t.from / 60,
                      t.to / 60, t.live, t.routines, t.delayed, t.rssKb, t.heapKb);
        out << line;
    }
    return out.str();
}

TEST(Soak, HalfAnHourOfCopiesAndRemovalsStaysFlat) {
    soak::Options options;  // 30 simulated minutes at 1/30 s
    const soak::Result r = soak::runSoak(options);
    const auto tenths = soak::tenths(r.samples);
    const std::string figures = table(tenths);
    std::printf("soak: %llu frames in %.1f s, %llu pieces copied, %llu removed\n%s",
                static_cast<unsigned long long>(r.frames), r.realSeconds,
                static_cast<unsigned long long>(r.spawned),
                static_cast<unsigned long long>(r.removed), figures.c_str());

    // The scene really churned: copies every frame, removals by both routes, the lamp's hide
    // and show, the coin's wait, the flash's delayed call.
    ASSERT_EQ(tenths.size(), 10u);
    EXPECT_EQ(r.spawned, r.frames * static_cast<uint64_t>(options.perFrame));
    EXPECT_GT(r.removed, r.spawned * 9 / 10);
    EXPECT_GT(r.coins, r.spawned / 2);
    EXPECT_GT(r.lampShows, r.spawned);
    EXPECT_GT(r.flashes, r.spawned * 5);
    EXPECT_GT(tenths.back().live, 300u) << "the steady state is too small to say anything";
    EXPECT_GT(tenths.back().routines, 100u);
    EXPECT_GT(tenths.back().delayed, 100u);
    EXPECT_EQ(r.errorLines, 0u);

    const auto growth = soak::growthFound(tenths);
    EXPECT_TRUE(growth.empty()) << growth.front() << "\n" << figures;
}

// The comparison itself: steady growth is named on every count, while noise and a warm-up
// inside the first tenth are not.
TEST(Soak, GrowthIsTellingFromNoise) {
    std::vector<soak::Sample> growing, noisy;
    for (size_t s = 1; s <= 100; ++s) {
        growing.push_back(
            {double(s), 100 + 3 * s, 50 + 2 * s, 40 + s, 20000 + 100 * s, 1000 + 30 * s});
        const size_t wobble = (s * 7919) % 31;  // 0..30, no trend
        const size_t warm = s < 5 ? 3000 : 6000;
        noisy.push_back({double(s), 400 + wobble, 200 + wobble, 150 + wobble,
                         30000 + warm + wobble * 10, 2000 + warm / 10 + wobble});
    }
    const auto grew = soak::growthFound(soak::tenths(growing));
    ASSERT_EQ(grew.size(), 5u);
    EXPECT_NE(grew[0].find("live objects"), std::string::npos);
    EXPECT_NE(grew[1].find("pending routines"), std::string::npos);
    EXPECT_NE(grew[2].find("pending delayed calls"), std::string::npos);
    EXPECT_NE(grew[3].find("resident memory"), std::string::npos);
    EXPECT_NE(grew[4].find("heap in use"), std::string::npos);
    const auto flat = soak::growthFound(soak::tenths(noisy));
    EXPECT_TRUE(flat.empty()) << flat.front();
}

}  // namespace
