#include "platform/render/render_settings.h"

#include "platform/core/heap_release.h"
#include "platform/render/model_asset.h"

namespace engine {

void RenderSettings::reset() {
    const float scale = renderScale;  // the device's, not the scene's
    const Quality kept = quality;     // the player's
    *this = RenderSettings();
    renderScale = scale;
    quality = kept;
}

void RenderSettings::sceneChanged(Engine&) {
    reset();
}

void RenderSettings::sceneBuilt(Engine&) {
    // Models the old scene alone used go with it (their textures too). Only now that the new
    // scene is built, so a model both use (a reload, the next level) is not read again.
    ModelLibrary::current().dropUnused();
    releaseFreedMemory();
}

void SceneLighting::onCreate() {
    RenderSettings& s = engine().service<RenderSettings>();
    s.skybox = skybox;
    s.ambientLight = ambientLight;
    s.groundLight = groundLight;
    s.fog = fogDensity > 0;
    s.fogDensity = fogDensity;
    s.fogColor = fogColor;
}

}  // namespace engine
