/*
 * Renders engine frames into pictures through an EGL context, without opening a window, and writes
 * them as PNG files. The constructor builds display, context, framebuffer and renderer in that
 * order and stops at the first failure, whose message in error_ turns ok() false. Each frame then
 * goes through prepare(), the engine's own frame, and render() or draw(), which share the size
 * that prepare() sets. runOffscreen() drives this sequence and saves the chosen frames. The EGL
 * display is shared by the process, while each renderer has its own context.
 */
#include "platform/window/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/gl/frame_target.h"
#include "platform/gl/picture_layout.h"
#include "platform/input/input.h"
#include "platform/window/window.h"

namespace engine {

namespace {

// One EGL display for the process: terminating it would pull the rug from under any other
// offscreen renderer still alive.
EGLDisplay processDisplay(std::string& error) {
    // The first call settles the outcome for the process: later calls return the same display, or
    // the same failure text, without trying again. On success the text is empty, so the caller's
    // error is cleared.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        error = failure;
        return display;
    }
    tried = true;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // EGL can hand out a display and still fail to initialise it, so a candidate counts only once
    // eglInitialize succeeds.
    auto tryInit = [](EGLDisplay d) {
        EGLint major = 0, minor = 0;
        return d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor) == EGL_TRUE;
    };
    if (getPlatformDisplay) {
        EGLDisplay d =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (tryInit(d)) display = d;
        if (display == EGL_NO_DISPLAY) {
            auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(
                eglGetProcAddress("eglQueryDevicesEXT"));
            EGLDeviceEXT devices[4];
            EGLint count = 0;
            if (queryDevices && queryDevices(4, devices, &count) && count > 0) {
                d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
                if (tryInit(d)) display = d;
            }
        }
    }
    if (display == EGL_NO_DISPLAY) {
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (tryInit(d)) display = d;
    }
    if (display == EGL_NO_DISPLAY)
        failure = "offscreen: no EGL display (install libegl-mesa0 and libgl1-mesa-dri)";
    error = failure;
    return display;
}

}  // namespace

struct OffscreenRenderer::Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // The context is released before it is destroyed, because EGL puts off destroying a context
    // that is still current.
    ~Context() {
        if (context != EGL_NO_CONTEXT) {
            if (eglGetCurrentContext() == context)
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
    }
    bool makeCurrent() const {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    }
};

OffscreenRenderer::OffscreenRenderer(int longSide, int shortSide)
    : longSide_(longSide), shortSide_(shortSide) {
    // The context stays in this local until it has been made current, so an early return destroys
    // it and leaves context_ null.
    auto ctx = std::make_unique<Context>();
    ctx->display = processDisplay(error_);
    if (ctx->display == EGL_NO_DISPLAY) {
        log::error(error_);
        return;
    }
    // EGL starts with OpenGL ES as the bound API, so without this call eglCreateContext would not
    // make a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "offscreen: EGL has no desktop OpenGL";
        log::error(error_);
        return;
    }
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_BIT,
                                  EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(ctx->display, configAttrs, &config, 1, &count) || count == 0) {
        // Surfaceless displays may offer configs without a pbuffer bit.
        const EGLint anyAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        if (!eglChooseConfig(ctx->display, anyAttrs, &config, 1, &count)) count = 0;
    }
    const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                   3,
                                   EGL_CONTEXT_MINOR_VERSION,
                                   3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                   EGL_NONE};
    // When neither search finds a config, the context is requested without one, which works where
    // EGL supports configless contexts.
    ctx->context = eglCreateContext(ctx->display, count > 0 ? config : EGL_NO_CONFIG_KHR,
                                    EGL_NO_CONTEXT, contextAttrs);
    if (ctx->context == EGL_NO_CONTEXT || !ctx->makeCurrent()) {
        error_ = "offscreen: cannot make an OpenGL 3.3 core context through EGL";
        log::error(error_);
        return;
    }
    // The context is current from here on, which the framebuffer and the renderer need for their
    // GL calls. The size assumes landscape until prepare() reads the device's orientation.
    context_ = std::move(ctx);
    pictureSize(ScreenOrientation::LandscapeLeft, longSide_, shortSide_, width_, height_);
    target_ = std::make_unique<FrameTarget>(width_, height_);
    if (!target_->ok()) {
        error_ = "offscreen: the offscreen framebuffer is incomplete";
        log::error(error_);
        return;
    }
    renderer_ = std::make_unique<GlRenderer>();
    if (!renderer_->ok()) error_ = renderer_->error();
}

OffscreenRenderer::~OffscreenRenderer() {
    // GL objects must be freed with their own context current, and another renderer's may be
    // current by now. So the context is claimed first and destroyed last.
    if (context_) context_->makeCurrent();
    renderer_.reset();
    target_.reset();
    context_.reset();
}

// Runs before engine.frame(), so that the frame is computed for the size it is drawn at: sides
// 1280 and 720 give 720 x 1280 in portrait. A turn during the frame takes effect at the next
// prepare().
void OffscreenRenderer::prepare(Engine& engine) {
    pictureSize(engine.service<Device>().orientation(), longSide_, shortSide_, width_, height_);
    engine.service<Input>().screenSize = Vec2(width_, height_);
}

void OffscreenRenderer::draw(Engine& engine) {
    if (!ok()) return;
    // Several renderers can be alive at once, so each draw claims its own context again.
    context_->makeCurrent();
    if (width_ == 0) prepare(engine);
    target_->resize(width_, height_);
    target_->bind();
    renderer_->render(engine, PixelRect{0, 0, width_, height_}, width_, height_);
    target_->finish();
}

// The pixels are read straight after draw(), while this renderer's context is still current. After
// a failed construction the result is a default PixelImage.
PixelImage OffscreenRenderer::render(Engine& engine) {
    if (!ok()) return {};
    draw(engine);
    return target_->read();
}

namespace {

// Puts the frame number between stem and extension and keeps the directory: shots/run.png at frame
// 7 becomes shots/run_0007.png. Four digits are a minimum, so frame 12345 gives _12345, and the
// buffer has room for any int.
std::filesystem::path numbered(const std::filesystem::path& path, int frame) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04d", frame);
    std::filesystem::path p = path;
    p.replace_filename(path.stem().string() + suffix + path.extension().string());
    return p;
}

}  // namespace

int runOffscreen(Engine& engine, const OffscreenOptions& options) {
    OffscreenRenderer shots(options.longSide, options.shortSide);
    if (!shots.ok()) return 1;
    shots.renderer().settings.adBanners = options.adBanners;
    const int frames = std::max(1, options.frames);
    for (int f = 1; f <= frames; ++f) {
        // The callback comes before prepare(), so an orientation it sets already shapes this
        // frame.
        if (options.beforeFrame) options.beforeFrame(engine, f);
        shots.prepare(engine);
        engine.frame(options.dt);
        // With every = 10 and 25 frames, frames 10 and 20 are written and 25 is not; with every =
        // 0 only frame 25 is. The others still advance the engine but are not drawn.
        const bool wanted = options.every > 0 ? f % options.every == 0 : f == frames;
        if (!wanted) continue;
        const PixelImage img = shots.render(engine);
        const std::filesystem::path out =
            options.every > 0 ? numbered(options.path, f) : options.path;
        std::string error;
        if (!img.writePng(out, error)) {
            log::error("offscreen: " + error);
            return 2;
        }
        log::info("offscreen: frame " + std::to_string(f) + " written to " + out.string());
    }
    return 0;
}

}  // namespace engine
