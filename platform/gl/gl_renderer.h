// GlRenderer: draws an engine's scene and interface with OpenGL 3.3 core.
//
// One frame, in order:
// - the whole framebuffer is cleared to black (the letterbox bars);
// - inside the picture rect: the active camera's view (drawn at RenderSettings::renderScale of
//   the picture's size and scaled up when that is below 1) (Camera::active) cleared to the sky
//   material's gradient, or to the camera's background colour without one; the shown mesh
//   renderers with their first material (colour, main texture by procedural name with its
//   offset and scale, "_EMISSION" keyword with "_EmissionColor", unlit shaders, transparent
//   colours blended after the opaque ones), lit by the first enabled directional light and the
//   ambient light; bodies set to interpolate drawn between their last two physics poses;
//   particle emitters as camera-facing soft discs; trails as flat fading ribbons;
// - the canvases by sort order (scene order on a tie), each element depth-first in the
//   interface skin (ui_skin.h): its Image (tint x material colour, sprite by procedural name,
//   fill amount, turned with its object's z rotation), a Button's looks on that image
//   (pressed, not interactable, chosen or not, selected by keys), then its TextLabel;
// - when asked for (settings.adBanners), a thin outline where each shown banner would sit;
// - for settings.sceneFadeSeconds after a scene switch, black over the picture, fading out.
// Without an active camera only the interface is drawn, over black.
//
// The picture rect is in framebuffer pixels, origin bottom-left; interface layout reads the
// screen size from Input, so the caller sets Input::screenSize to the picture's size before
// the frame is run. A GL 3.3 core context must be current for the renderer's whole life.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/gl/picture_layout.h"

namespace engine {

struct RendererSettings {
    // The build has no advert network, so banners draw nothing; for layout checks this draws
    // a thin outlined frame where each shown banner would sit.
    bool adBanners = false;
    // After a scene switch the new scene rises out of black over this many real seconds
    // (0: cut straight to it). The window sets it; pictures and tests cut.
    float sceneFadeSeconds = 0;
    // Lowers RenderSettings::renderScale (to half at most) while frames take longer than
    // 1/50 s, keeping a step down only if it made frames quicker, and raises it again when
    // they are quick. The window turns it on.
    bool autoRenderScale = false;
};

// Per frame. State changes: programs, textures, vertex arrays, framebuffers and the
// blend / depth / cull switches the renderer sets; buffer uploads: vertex, index and texture
// data handed to GL. Draw calls count the interface's too.
struct RenderStats {
    int drawCalls = 0;
    int stateChanges = 0;
    int bufferUploads = 0;
    int instancedDraws = 0;  // draws of more than one mesh instance
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int triangles = 0;
    int uiQuads = 0;
    int textGlyphs = 0;
};

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False (with the reason) when the shaders could not be built.
    bool ok() const;
    const std::string& error() const;

    void render(Engine& engine, const PixelRect& picture, int framebufferWidth,
                int framebufferHeight);

    RendererSettings settings;
    const RenderStats& stats() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
