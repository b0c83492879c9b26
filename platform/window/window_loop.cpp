#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <tuple>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/picture_layout.h"
#include "platform/sound/sound_output.h"
#include "platform/window/input_backend.h"
#include "platform/window/window.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Window size for an orientation: the landscape size as given; portrait keeps its height
// (the short side) and narrows to 9:16, so the window still fits the screen.
void windowSizeFor(ScreenOrientation o, int width, int height, int& w, int& h) {
    w = width;
    h = height;
    if (isPortrait(o)) {
        h = std::min(width, height);
        w = std::max(1, h * 9 / 16);
    }
}

// Pushes events into SDL's queue, in window points.
class QueuedEvents final : public WindowEvents {
public:
    QueuedEvents(SDL_Window* window, const InputBackend& backend) : window_(window), backend_(backend) {}
    void key(Key k, bool down) override {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = InputBackend::scancodeFor(k);
        e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
        SDL_PushEvent(&e);
    }
    void mouseMove(Vec2 p) override {
        const Vec2 w = backend_.toWindow(p);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = static_cast<Sint32>(std::lround(w.x));
        e.motion.y = static_cast<Sint32>(std::lround(w.y));
        SDL_PushEvent(&e);
    }
    void mouseButton(Vec2 p, bool down) override {
        const Vec2 w = backend_.toWindow(p);
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(std::lround(w.x));
        e.button.y = static_cast<Sint32>(std::lround(w.y));
        SDL_PushEvent(&e);
    }
    void close() override {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    Vec2 pictureSize() const override { return size; }
    Vec2 size{1280, 720};

private:
    SDL_Window* window_;
    const InputBackend& backend_;
};

// SDL keeps a few process-wide helpers (its D-Bus link) until SDL_Quit: let them go once no
// part of SDL is in use.
void quitSdlIfUnused() {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~SdlSession() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        quitSdlIfUnused();
    }
};

}  // namespace

bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* name = SDL_GetCurrentVideoDriver();
    const bool real = name && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "offscreen") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quitSdlIfUnused();
    return real;
}

int runWindow(Engine& engine, const WindowOptions& options) {
    WindowReport report;
    return runWindow(engine, options, report);
}

int runWindow(Engine& engine, const WindowOptions& options, WindowReport& report) {
    const Clock::time_point started = Clock::now();
    report = {};
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        log::error(std::string("window: cannot open a window: ") + SDL_GetError());
        return 1;
    }
    SdlSession sdl;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Device& device = engine.service<Device>();
    Input& input = engine.service<Input>();
    ScreenOrientation orientation = device.orientation();
    int w = 0, h = 0;
    windowSizeFor(orientation, options.width, options.height, w, h);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sdl.window) {
        log::error(std::string("window: cannot open a window: ") + SDL_GetError());
        return 1;
    }
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (!sdl.context) {
        log::error(std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(sdl.window, sdl.context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->ok()) return 1;
    renderer->settings.adBanners = options.adBanners;
    renderer->settings.sceneFadeSeconds = 0.3f;
    renderer->settings.autoRenderScale = true;

    SoundOutput* sound = nullptr;
    if (options.sound) {
        sound = &engine.service<SoundOutput>();
        if (!sound->isOpen()) sound->open();
    }

    InputBackend backend(input);
    QueuedEvents events(sdl.window, backend);
    bool fullscreen = options.fullscreen;
    bool paused = false;
    bool running = true;
    Clock::time_point last = Clock::now();
    const double capSeconds = (!options.vsync && options.frameCap > 0) ? 1.0 / options.frameCap : 0;

    auto layout = [&] {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(sdl.window, &ww, &wh);
        SDL_GL_GetDrawableSize(sdl.window, &dw, &dh);
        const PixelRect picture = letterbox(dw, dh, pictureAspect(device.orientation()));
        backend.setPicture(picture, ww, wh, dw, dh);
        events.size = Vec2(picture.width, picture.height);
        return std::make_tuple(picture, dw, dh);
    };
    layout();

    while (running) {
        const Clock::time_point frameStart = Clock::now();
        if (options.beforeFrame) options.beforeFrame(engine, events, report.frames);

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                running = false;
            } else if (e.type == SDL_WINDOWEVENT) {
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && options.pauseOnFocusLoss) {
                    paused = true;
                    backend.releaseEverything();
                    if (sound) sound->setPaused(true);
                    log::info("window: focus lost; paused");
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && paused) {
                    paused = false;
                    last = Clock::now();  // the pause is not a long frame
                    if (sound) sound->setPaused(false);
                    log::info("window: focus back; playing");
                }
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                       (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                        (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(sdl.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            } else {
                backend.handle(e);
            }
        }
        if (!running || device.quitRequested()) break;
        if (paused) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }

        // The window turns with the screen orientation (the arcade plays in portrait).
        if (device.orientation() != orientation) {
            const bool wasPortrait = isPortrait(orientation);
            orientation = device.orientation();
            if (isPortrait(orientation) != wasPortrait && !fullscreen) {
                windowSizeFor(orientation, options.width, options.height, w, h);
                SDL_SetWindowSize(sdl.window, w, h);
            }
        }
        const auto [picture, dw, dh] = layout();

        const Clock::time_point now = Clock::now();
        double dt = options.fixedDt > 0 ? options.fixedDt : std::chrono::duration<double>(now - last).count();
        last = now;
        if (options.fixedDt <= 0) dt = std::clamp(dt, 0.0, 0.25);
        engine.frame(dt);
        renderer->render(engine, picture, dw, dh);
        SDL_GL_SwapWindow(sdl.window);
        ++report.frames;
        if (report.frames == 1) {
            report.secondsToFirstFrame = secondsSince(started);
            log::info("window: first frame shown after " +
                      std::to_string(static_cast<int>(report.secondsToFirstFrame * 1000)) + " ms");
        }
        if (device.quitRequested()) break;
        if (options.maxFrames > 0 && report.frames >= options.maxFrames) break;
        if (capSeconds > 0) {
            const double left = capSeconds - secondsSince(frameStart);
            if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        }
    }
    report.seconds = secondsSince(started);
    if (sound) sound->setPaused(false);
    renderer.reset();
    return 0;
}

}  // namespace engine
