// The documented arcade scenario keeps running as the docs say.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/scenario.h"
#include "platform/core/log.h"

// Runs the script in process, with the exit code as the sole check; the text of both streams is
// shown on failure. Paths start from GS_SOURCE_DIR, so the working directory does not matter.
TEST(ArcadeExample, DocumentedRunScoresLevelsUpAndSavesAtGameOver) {
    const std::filesystem::path dir = std::filesystem::path(GS_SOURCE_DIR) / "docs/examples";
    app::ScenarioOptions options;
    options.script = dir / "arcade.script";
    options.buildList = dir / "arcade.build.json";
    std::ostringstream out, err;
    engine::log::Capture quiet;
    EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
}
