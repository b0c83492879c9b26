// The renderer's frame: the whole picture cleared, the 3-D pass (at a fraction of the size
// when asked, scaled up), the interface, the fade after a scene switch. The passes live in
// scene_gather.cpp, scene_passes.cpp, effect_passes.cpp and gl_interface.cpp; set-up and
// resources in gl_resources.cpp.
#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/packages/ad_service.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"

namespace engine {

using namespace gldetail;

// --- The scene ------------------------------------------------------------------------------

// The target's colour and depth are cleared for this frame already.
void GlRenderer::Impl::drawScene(Engine& engine, const PixelRect& picture) {
    Camera* camera = Camera::active(engine);
    if (!camera) return;
    const float aspect = static_cast<float>(picture.width) / std::max(1, picture.height);
    SceneView view;
    view.viewProj = camera->projection(aspect) * camera->view();
    view.eye = camera->object().position();
    view.right = camera->object().right();
    view.up = camera->object().up();
    gatherScene(engine, view.viewProj, view.eye, camera->object().forward());

    // Meshes: opaque first, then blended ones from far to near.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // our meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    stats.stateChanges += 3;
    setSceneUniforms(engine, view, *camera);
    prepareMeshes(engine, view);
    drawOpaque();
    drawSky(engine, view, *camera);
    drawTransparent();
    glBindVertexArray(0);

    if (gathered.trails.empty() && gathered.emitters.empty()) return;
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    stats.stateChanges += 3;
    batch.begin(spritePrograms, view.viewProj, whiteTexture);
    drawTrails(engine);
    drawParticles(view, engine.service<RenderSettings>().quality.particles);
    batch.flush();
    glDepthMask(GL_TRUE);
}

// --- A smaller 3-D pass ---------------------------------------------------------------------

bool GlRenderer::Impl::beginScaledScene(const PixelRect& picture, float scale, Color background) {
    const int w = std::max(1, static_cast<int>(picture.width * scale));
    const int h = std::max(1, static_cast<int>(picture.height * scale));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outerFramebuffer);
    SceneTarget& t = sceneTarget;
    if (t.width != w || t.height != h) {
        if (!t.fbo) {
            glGenFramebuffers(1, &t.fbo);
            glGenRenderbuffers(1, &t.color);
            glGenRenderbuffers(1, &t.depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
        if (!complete) return false;
        t.width = w;
        t.height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats.stateChanges += 1;
    return true;
}

void GlRenderer::Impl::endScaledScene(const PixelRect& picture) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
    glBlitFramebuffer(0, 0, sceneTarget.width, sceneTarget.height, picture.x, picture.y,
                      picture.x + picture.width, picture.y + picture.height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
    stats.stateChanges += 3;
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glScissor(picture.x, picture.y, picture.width, picture.height);
    glEnable(GL_SCISSOR_TEST);
    // The target's depth is still as the frame's first clear left it: the 3-D pass drew into
    // the smaller target, and what follows draws without depth.
    glDepthMask(GL_TRUE);
}

// With settings.autoRenderScale, a device that cannot hold the frame rate draws its 3-D pass
// smaller (down to half size) and goes back up once it has time to spare: measured over two
// seconds of real frames, so one slow frame (a scene switch) changes nothing. A step down is
// kept only if it made frames at least 5 % quicker: where the interface, not the 3-D pass, is
// the cost, the scaled-up copy is extra work, so the scale goes back and stays until the next
// scene.
void GlRenderer::Impl::adaptScale(Engine& engine, const RendererSettings& s) {
    if (!s.autoRenderScale) return;
    // A new scene may have other costs, so the running trial and the noGain verdict are dropped.
    // renderScale itself keeps its value.
    if (engine.sceneLoads() != adaptive.sceneLoads) {
        adaptive = {};
        adaptive.sceneLoads = engine.sceneLoads();
    }
    frameSeconds += engine.time().unscaledDeltaTime;
    // The window is counted in frames: 120 take two seconds at 60 a second, and four at 30.
    if (++framesMeasured < 120) return;
    const double average = frameSeconds / framesMeasured;
    frameSeconds = 0;
    framesMeasured = 0;
    // A reference, so a change made here already applies to the frame render() is about to draw.
    float& scale = engine.service<RenderSettings>().renderScale;
    if (adaptive.trying) {
        adaptive.trying = false;
        // From an average of 25 ms, a step down has to reach 23.75 ms or better to be kept. A step
        // that did pay falls through, so the same window can take the next one.
        if (average > adaptive.before * 0.95) {
            scale = adaptive.scaleBefore;
            adaptive.noGain = true;
            return;
        }
    }
    // Steps down below 50 frames a second and up above 75. The gap between them keeps the scale
    // from swinging back and forth. From 1 it takes four steps of 0.125 to reach 0.5.
    if (average > 1.0 / 50 && !adaptive.noGain && scale > 0.5f) {
        adaptive.trying = true;
        adaptive.before = average;
        adaptive.scaleBefore = scale;
        scale = std::max(0.5f, scale - 0.125f);
    } else if (average < 1.0 / 75) {
        scale = std::min(1.f, scale + 0.125f);
    }
}

// --- The frame ------------------------------------------------------------------------------

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
    // A failed set-up still leaves a usable object: ok() turns false and render() just paints
    // black.
    if (!impl_->init()) log::error(impl_->error);
}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::ok() const {
    return impl_->error.empty();
}
const std::string& GlRenderer::error() const {
    return impl_->error;
}
const RenderStats& GlRenderer::stats() const {
    return impl_->stats;
}

void GlRenderer::render(Engine& engine, const PixelRect& picture, int fbWidth, int fbHeight) {
    Impl& r = *impl_;
    r.stats = {};
    r.batch.drawCalls = 0;
    r.batch.stateChanges = &r.stats.stateChanges;
    r.batch.bufferUploads = &r.stats.bufferUploads;
    r.adBanners = settings.adBanners;
    // Interstitials have no placeholder: the request is only noted.
    if (const int asked = AdService::interstitialCount(); asked > r.seenInterstitials) {
        log::info("ads: interstitial requested; nothing is shown in this build");
        r.seenInterstitials = asked;
    } else if (asked < r.seenInterstitials) {
        r.seenInterstitials = asked;  // the ad record was reset
    }
    ++r.frame;
    r.fonts.setFrame(r.frame);
    if (engine.sceneLoads() != r.seenSceneLoads) {
        r.sceneStartFrame = r.frame;
        r.looks.clear();  // the looks of materials that went with the last scene
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0, 0, 0, 1);
    gldetail::clearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the bars, and a clean start
    if (!ok() || picture.width <= 0 || picture.height <= 0) return;
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glScissor(picture.x, picture.y, picture.width, picture.height);
    glEnable(GL_SCISSOR_TEST);
    r.adaptScale(engine, settings);
    const RenderSettings& look = engine.service<RenderSettings>();
    const float scale = std::clamp(look.renderScale * look.quality.resolution, 0.25f, 1.f);
    // The picture starts black (cleared above); the camera's colour fills it unless the sky
    // will cover it. A target is cleared once a frame.
    Camera* camera = Camera::active(engine);
    const bool sky = engine.service<RenderSettings>().skybox != nullptr;
    const Color background = camera && !sky ? camera->backgroundColor : Color(0, 0, 0, 1);
    if (scale < 0.999f && r.beginScaledScene(picture, scale, background)) {
        // The 3-D pass at a fraction of the size, scaled up; the interface at full size.
        r.drawScene(engine, PixelRect{0, 0, r.sceneTarget.width, r.sceneTarget.height});
        r.endScaledScene(picture);
    } else {
        if (camera && !sky) {
            glClearColor(background.r, background.g, background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        r.drawScene(engine, picture);
    }
    r.drawInterface(engine, picture);
    // A new scene rises out of black instead of cutting in.
    const double now = engine.time().realTime;
    if (engine.sceneLoads() != r.seenSceneLoads) {
        r.seenSceneLoads = engine.sceneLoads();
        r.sceneShownAt = now;
    }
    if (settings.sceneFadeSeconds > 0 && r.sceneShownAt >= 0) {
        const float k =
            1.f - static_cast<float>((now - r.sceneShownAt) / settings.sceneFadeSeconds);
        if (k > 0) {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            const Mat4 ortho = glm::ortho(0.f, 1.f, 0.f, 1.f);
            r.batch.begin(r.spritePrograms, ortho, r.whiteTexture);
            r.batch.state(r.whiteTexture, SpriteMode::Texture);
            r.batch.quad({0, 0}, {1, 1}, {0, 0}, {1, 1}, Color(0, 0, 0, std::min(1.f, k)));
            r.batch.flush();
        }
    }
    glDisable(GL_SCISSOR_TEST);
    r.stats.drawCalls += r.batch.drawCalls;
    if (r.frame % 60 == 0) {
        r.dropUnusedMeshes();
        r.dropUnusedFonts();
    }
}

}  // namespace engine
