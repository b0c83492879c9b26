// Scene-file loader under fuzzing: the text is parsed, checked against the game's registered
// types and, when it passes, loaded into a fresh engine (creation steps included) and run for
// a frame. A rejected file must come with an error naming the file; a loaded one must leave
// no trace once its engine is gone (the leak checker sees to that), and the scene as the
// writer puts it back into a file must load again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/types.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_writer.h"

namespace {

[[noreturn]] void failed(const char* what, const std::string& error) {
    std::fprintf(stderr, "scene fuzz: %s\n%s\n", what, error.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAllTypes();
    engine::log::setSink([](const engine::log::Line&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::parseSceneText(text, "fuzz.json", error);
    if (!doc) {
        if (error.find("fuzz.json") == std::string::npos)
            failed("a refusal that names no file", error);
        return 0;
    }
    engine::Engine engine;
    if (!engine::loadScene(engine, *doc, error)) {
        if (error.find("fuzz.json") == std::string::npos)
            failed("a refusal that names no file", error);
        if (engine.liveObjectCount() != 0) failed("a refused scene left objects behind", error);
        return 0;
    }

    // What the creation steps left in the fields must be writable as values the loader takes.
    const std::string written = engine::sceneToJson(engine).dump();
    auto again = engine::parseSceneText(written, "written.json", error);
    if (!again) failed("the written scene does not parse", error + "\n" + written);
    engine::Engine other;
    if (!engine::validateScene(other, *again, error))
        failed("the written scene does not load", error + "\n" + written);

    engine.frame(1.0 / 64);
    return 0;
}
