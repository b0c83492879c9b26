#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "support/fresh_session.h"

namespace engine {
namespace {

// A source stuck at one value, to pin how the shared range rules map value() onto ranges.
struct FixedSource : RandomSource {
    explicit FixedSource(float v) : v(v) {}
    float value() override { return v; }
    float v;
};

TEST(RandomSource, RangeRulesAtTheEnds) {
    FixedSource lo(0), hi(1);
    EXPECT_EQ(lo.range(2.f, 5.f), 2.f);
    EXPECT_EQ(hi.range(2.f, 5.f), 5.f);  // real ranges include b
    EXPECT_EQ(hi.range(5.f, 2.f), 5.f);  // a > b is swapped
    EXPECT_EQ(lo.range(5.f, 2.f), 2.f);
    EXPECT_EQ(hi.range(-3e38f, 3e38f), 3e38f);
    EXPECT_EQ(lo.range(0, 3), 0);
    EXPECT_EQ(hi.range(0, 3), 2);  // whole ranges exclude b
    EXPECT_EQ(lo.range(3, 0), 1);  // a > b gives (b, a]
    EXPECT_EQ(hi.range(3, 0), 3);
    EXPECT_EQ(hi.range(4, 4), 4);
}

TEST(SeededRandom, SameSeedSameSequenceAndPinnedValues) {
    SeededRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float va = a.value();
        EXPECT_EQ(va, b.value());
        differs |= va != c.value();
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
    }
    EXPECT_TRUE(differs);
    // Pinned so that saved scenario seeds keep replaying the same runs.
    SeededRandom p(1);
    EXPECT_EQ(p.next(), 2469588189546311528ull);
    EXPECT_FLOAT_EQ(p.value(), 0.136407033f);
    EXPECT_EQ(p.range(0, 100), 30);
}

TEST(SeededRandom, WholeRangesCoverEveryValueEvenly) {
    SeededRandom r(7);
    std::array<int, 5> hits{};
    for (int i = 0; i < 40000; ++i) {
        int v = r.range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        ++hits[v];
        int w = r.range(3, 0);
        ASSERT_GE(w, 1);
        ASSERT_LE(w, 3);
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(hits[k], 10000, 500) << k;
    EXPECT_EQ(r.range(5, 5), 5);
    for (int i = 0; i < 100; ++i) {
        int wide = r.range(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        float f = r.range(-1.f, 1.f);
        EXPECT_GE(f, -1.f);
        EXPECT_LE(f, 1.f);
    }
}

TEST(ScriptedRandom, PlaysBackQueuesAndClampsStrayValues) {
    ScriptedRandom s(5);
    s.pushFloat(0.25f);
    s.pushFloat(3.5f);
    s.pushFloat(9.f);
    s.pushInt(2);
    s.pushInt(7);
    s.pushInt(3);
    EXPECT_EQ(s.value(), 0.25f);
    EXPECT_EQ(s.range(5.f, 1.f), 3.5f);
    EXPECT_EQ(s.range(0, 4), 2);  // ints come from their own queue
    {
        log::Capture cap;
        EXPECT_EQ(s.range(0.f, 2.f), 2.f);
        EXPECT_EQ(s.range(0, 4), 3);
        EXPECT_EQ(cap.lines().size(), 2u);
        EXPECT_TRUE(cap.contains("outside"));
        EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
    }
    EXPECT_EQ(s.range(3, 3), 3);  // a degenerate range still takes its entry
    EXPECT_EQ(s.pendingInts(), 0u);

    // Drained: continues as the seeded generator would.
    SeededRandom same(5);
    EXPECT_EQ(s.value(), same.value());
    EXPECT_EQ(s.range(0, 1000), same.range(0, 1000));
}

TEST(GlobalRandom, InstallSeedAndGuardedIndex) {
    testsupport::session().seedRandom(11);
    float first = random().value();
    testsupport::session().seedRandom(11);
    EXPECT_EQ(random().value(), first);

    auto scripted = std::make_shared<ScriptedRandom>();
    scripted->pushInt(2);
    testsupport::session().setRandom(scripted);
    EXPECT_EQ(&random(), scripted.get());
    EXPECT_EQ(randomIndex(0), 0);  // empty list: no draw
    EXPECT_EQ(randomIndex(-3), 0);
    EXPECT_EQ(scripted->pendingInts(), 1u);
    EXPECT_EQ(randomIndex(3), 2);
    EXPECT_EQ(scripted->pendingInts(), 0u);

    testsupport::session().setRandom(nullptr);  // a fresh entropy-seeded source again
    float v = random().value();
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 1.f);
}

}  // namespace
}  // namespace engine
