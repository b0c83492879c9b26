// RenderSettings: the scene-wide look (sky material, ambient light), one per engine.
//
// It is a service: engine.service<RenderSettings>(). A scene sets its values through a
// SceneLighting component; game code may change them at any time. A scene switch puts the
// defaults back before the new scene's SceneLighting applies its own.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/render/material.h"

namespace engine {

class RenderSettings : public System {
public:
    MaterialPtr skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};

    void reset();
    void sceneChanged(Engine&) override;
};

// A scene's sky and ambient light, applied to RenderSettings when the object is created.
class SceneLighting : public Component {
public:
    MaterialPtr skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    void onCreate() override;
};

}  // namespace engine
