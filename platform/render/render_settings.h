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

// Light is a hemisphere: faces turned up get ambientLight, faces turned down groundLight
// (clear: half the ambient light). Fog fades with distance into fogColor (clear: the sky's
// horizon colour, so the far ground melts into the sky) at fogDensity per metre.
class RenderSettings : public System {
  public:
    MaterialPtr skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    Color groundLight{0, 0, 0, 0};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    // The 3-D pass drawn at this fraction of the picture's size and scaled up (1: full size);
    // set by the window for slow devices, never by scenes.
    float renderScale = 1;

    // How much the renderer draws, set by the game's graphics setting (never by scenes; a
    // scene switch keeps it). The defaults draw everything: the full look.
    struct Quality {
        float resolution = 1;  // multiplies renderScale
        bool shadows = true;   // the soft blob shadows under things
        float particles = 1;   // share of each emitter's live particles drawn, 0..1
        float skidMarks = 1;   // share of each trail's length drawn (newest first), 0..1
        float fogReach = 1;    // fog distance as a share of the scene's; < 1 also draws
                               // nothing past where the fog has hidden it
        // Device pixels per CSS pixel a page's canvas has at most (the page's own cap holds
        // too; a window draws at its own size): the interface, the picture the browser
        // composes and the 3-D pass's full size all shrink with it.
        float pixelRatio = 4;
    };
    Quality quality;

    void reset();
    void sceneChanged(Engine&) override;
    void sceneBuilt(Engine&) override;
};

// A scene's sky, ambient light and fog, applied to RenderSettings when the object is created
// (fogDensity 0: no fog).
class SceneLighting : public Component {
  public:
    MaterialPtr skybox;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    Color groundLight{0, 0, 0, 0};
    float fogDensity = 0;
    Color fogColor{0, 0, 0, 0};
    void onCreate() override;
};

}  // namespace engine
