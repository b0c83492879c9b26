// Scenario-script reader under fuzzing. The whole script is read and checked before anything
// runs; the run is then pointed at a scene file that does not exist, so a script that passes
// the check stops at set-up instead of playing frames. Every outcome must be one of the
// documented exit codes: never a crash, an escaped exception or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "app/types.h"
#include "platform/core/log.h"
#include "platform/core/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAllTypes(engine::Session::current().types());
    engine::log::setSink([](const engine::log::Line&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::ScenarioOptions options;
    options.scriptText = std::string(reinterpret_cast<const char*>(data), size);
    options.sceneFile = "fuzz-no-such-scene.json";
    std::ostringstream out, err;
    const int code = app::runScenario(options, out, err);
    if (code != app::kExitBadScript && code != app::kExitBadScene) {
        std::fprintf(stderr, "script fuzz: unexpected exit code %d\n%s", code, err.str().c_str());
        std::abort();
    }
    return 0;
}
