// Scene-file loader under fuzzing: the text is parsed, checked against the game's registered
// types and, when it passes, loaded into a fresh engine (creation steps included) and run for
// a frame. A rejected file must come with an error naming the file; a loaded one must leave
// no trace once its engine is gone (the leak checker sees to that).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/types.h"
#include "platform/anim/animation_clip.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/packages/ad_service.h"
#include "platform/render/material.h"
#include "platform/scene/scene_loader.h"

namespace {

[[noreturn]] void failed(const char* what, const std::string& error) {
    std::fprintf(stderr, "scene fuzz: %s\n%s\n", what, error.c_str());
    std::abort();
}

// Loading names materials, clips and sounds in the session's libraries and records adverts;
// each input starts from none, so that what an input does never depends on the ones before.
void forgetEarlierInputs() {
    engine::MaterialLibrary::current().clear();
    engine::AnimationLibrary::current().clear();
    engine::AudioLibrary::current().clear();
    AdService::reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAllTypes(engine::Session::current().types());
    engine::log::setSink([](const engine::log::Line&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    forgetEarlierInputs();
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

    engine.frame(1.0 / 64);
    return 0;
}
