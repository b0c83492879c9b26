// The saved-progress keys: fixed names and composed keys.
#include "common/progress_keys.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {

// Prefix and index are joined without a separator or padding, so LevelM2 and 12 give LevelM212.
// The capture shows that valid indexes, up to the largest int, log nothing.
TEST(ProgressKeys, ComposedKeysAreThePrefixAndTheDecimalIndex) {
    const std::vector<std::tuple<std::string_view, int, std::string>> cases = {
        {keys::LevelPrefix, 3, "Level3"},
        {keys::VehiclePrefix, 0, "Vehicle0"},
        {keys::LevelM2Prefix, 12, "LevelM212"},
        {keys::LevelPrefix, 2147483647, "Level2147483647"},
    };
    engine::log::Capture logs;
    for (const auto& [prefix, index, key] : cases) EXPECT_EQ(keys::composed(prefix, index), key);
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_EQ(keys::highScoreKey("CS_Road"), "CS_Road_HighScore");
}

// The key is still composed, but its minus sign keeps it apart from those of indexes 0 and up, and
// one error is logged.
TEST(ProgressKeys, ANegativeIndexIsAnErrorAndNeverAliasesARealKey) {
    engine::log::Capture logs;
    EXPECT_EQ(keys::composed(keys::LevelPrefix, -1), "Level-1");
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, engine::log::Level::Error);
}

}  // namespace
