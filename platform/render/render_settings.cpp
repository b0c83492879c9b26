#include "platform/render/render_settings.h"

namespace engine {

void RenderSettings::reset() { *this = RenderSettings(); }

void RenderSettings::sceneChanged(Engine&) { reset(); }

void SceneLighting::onCreate() {
    RenderSettings& s = engine().service<RenderSettings>();
    s.skybox = skybox;
    s.ambientLight = ambientLight;
}

}  // namespace engine
