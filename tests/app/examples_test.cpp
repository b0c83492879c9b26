// Every documented scenario script runs as written: docs/examples/NAME.script with the build
// list NAME.build.json beside it when there is one, else the game's own list, as the command
// line would run it from the source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "demo/DemoDriver.h"
#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

TEST(DocumentedExamples, EveryScriptRunsAsWritten) {
    const fs::path dir = fs::path(GS_SOURCE_DIR) / "docs/examples";
    std::vector<fs::path> scripts;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == ".script") scripts.push_back(f.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_GE(scripts.size(), 15u);
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        app::ScenarioOptions options;
        options.script = script;
        const fs::path own = dir / (script.stem().string() + ".build.json");
        options.buildList =
            fs::exists(own) ? own : fs::path(GS_SOURCE_DIR) / "scenes/build_list.json";
        std::ostringstream out, err;
        engine::log::Capture quiet;
        EXPECT_EQ(app::runScenario(options, out, err), app::kExitOk) << out.str() << err.str();
    }
}

}  // namespace
