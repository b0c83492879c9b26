/*
 * Plays the engine in an SDL window. GameWindow keeps everything in State, whose open() makes the
 * window, GL context, renderer and input links. On each pass, begin() drains the events, handles
 * pause and turning, measures the layout and sets the time step; present() then draws with that
 * layout, and idleSeconds() tells how much of the frame cap is left. The layout also feeds the
 * input backend, so pointer positions and the drawn picture agree. runWindow() ties a GameWindow
 * to a FrameLoop and hands back its report.
 */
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

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Window size for an orientation: the landscape size as given; portrait keeps its height
// (the short side) and narrows to 9:16, so the window still fits the screen.
void windowSizeFor(ScreenOrientation o, int width, int height, int& w, int& h) {
    w = width;
    h = height;
    if (isPortrait(o)) {
        // A 1280 x 720 window becomes 405 x 720 in portrait, as 720 * 9 / 16 = 405. The lower
        // bound of 1 keeps the width positive for tiny heights.
        h = std::min(width, height);
        w = std::max(1, h * 9 / 16);
    }
}

// Pushes events into SDL's queue, in window points.
class QueuedEvents final : public WindowEvents {
  public:
    // Keeps the window pointer and a reference to the backend without owning either, so both must
    // outlive this object.
    QueuedEvents(SDL_Window* window, const InputBackend& backend)
        : window_(window), backend_(backend) {}
    void key(Key k, bool down) override {
        // The zeroed event carries no repeat flag and no modifiers, so begin() takes it as a fresh
        // press, and a scripted Return goes to the game instead of toggling fullscreen.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = InputBackend::scancodeFor(k);
        e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
        SDL_PushEvent(&e);
    }
    void mouseMove(Vec2 p) override {
        // Picture points are converted with the backend's current mapping, so the result depends
        // on the last State::layout().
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
        // Sends the application-wide quit event; begin() treats it like the window's own close
        // event.
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    Vec2 pictureSize() const override { return size; }
    // Refreshed by State::layout(); the value here only stands until the first layout.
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

// Tears down in dependency order: context, window, then subsystems. The null checks let it clean
// up after an open() that stopped halfway.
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
    // An explicit SDL_VIDEODRIVER skips the check for display variables, and the named driver is
    // then tried for real.
    if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL's dummy and offscreen drivers start without a screen, so a successful start alone does
    // not prove there is a display. The name has to be read before the video subsystem is shut
    // down.
    const char* name = SDL_GetCurrentVideoDriver();
    const bool real =
        name && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "offscreen") != 0;
    // Subsystem starts are counted, so this undoes just the start above and leaves a window opened
    // elsewhere running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quitSdlIfUnused();
    return real;
}

// The member order matters, since destruction runs in reverse: events goes before the backend it
// refers to, and renderer before the sdl session that holds its GL context. The options are
// copied, but the engine is only referenced and must outlive the window.
struct GameWindow::State {
    State(Engine& e, const WindowOptions& o)
        : engine(e), options(o), device(e.service<Device>()), backend(e.service<Input>()) {}

    Engine& engine;
    WindowOptions options;
    Device& device;
    Clock::time_point started = Clock::now();
    WindowReport report;
    SdlSession sdl;
    std::unique_ptr<GlRenderer> renderer;
    SoundOutput* sound = nullptr;
    InputBackend backend;
    std::unique_ptr<QueuedEvents> events;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool opened = false;
    bool fullscreen = false;
    bool paused = false;
    Clock::time_point last = Clock::now();
    Clock::time_point passStart = Clock::now();
    double capSeconds = 0;
    PixelRect picture{0, 0, 1280, 720};
    int drawableWidth = 1280, drawableHeight = 720;

    bool open();
    // Window size is in points and drawable size in pixels, and they differ on high-density
    // screens: a 1280 x 720 window may have a 2560 x 1440 drawable. The picture is fitted in
    // pixels, and the backend gets both sizes so that it can convert pointer positions. Needs the
    // window and events to exist.
    void layout() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl.window, &ww, &wh);
        SDL_GL_GetDrawableSize(sdl.window, &drawableWidth, &drawableHeight);
        picture = fitPicture(drawableWidth, drawableHeight, device.orientation());
        backend.setPicture(picture, ww, wh, drawableWidth, drawableHeight);
        events->size = Vec2(picture.width, picture.height);
    }
};

bool GameWindow::State::open() {
    // Both hints come before SDL starts. The first stops SDL from turning interrupt signals into
    // quit events; the second stops it from making touch events out of the mouse, which would
    // report one click twice.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        log::error(std::string("window: cannot open a window: ") + SDL_GetError());
        return false;
    }
    // GL attributes must be set before the window is created, because they decide its pixel
    // format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    orientation = device.orientation();
    int w = 0, h = 0;
    windowSizeFor(orientation, options.width, options.height, w, h);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sdl.window) {
        log::error(std::string("window: cannot open a window: ") + SDL_GetError());
        return false;
    }
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (!sdl.context) {
        log::error(std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError());
        return false;
    }
    // The renderer is built only once the context is current. With vsync off, swaps do not wait
    // and pacing is left to capSeconds.
    SDL_GL_MakeCurrent(sdl.window, sdl.context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    renderer = std::make_unique<GlRenderer>();
    if (!renderer->ok()) return false;
    renderer->settings.adBanners = options.adBanners;
    renderer->settings.sceneFadeSeconds = 0.3f;
    renderer->settings.autoRenderScale = true;

    if (options.sound) {
        // The sound output comes from the engine's services and is not owned here; one that is
        // already open is left as it is.
        sound = &engine.service<SoundOutput>();
        if (!sound->isOpen()) sound->open();
    }
    // Must be made before layout() below, which writes the picture size into it.
    events = std::make_unique<QueuedEvents>(sdl.window, backend);
    backend.useDevices(engine.service<DeviceMotion>(), engine.service<Vibration>());
    fullscreen = options.fullscreen;
    // Restarting the clock here keeps the time spent opening the window out of the first frame's
    // step.
    last = Clock::now();
    // A cap of 60 gives about 0.0167 s per pass; 0 means no cap, as with vsync, where the swap
    // sets the pace.
    capSeconds = (!options.vsync && options.frameCap > 0) ? 1.0 / options.frameCap : 0;
    layout();
    return true;
}

GameWindow::GameWindow(Engine& engine, const WindowOptions& options)
    : s_(std::make_unique<State>(engine, options)) {
    // A failure is only recorded, so callers must check ok() before using events() or running
    // frames.
    s_->opened = s_->open();
}

GameWindow::~GameWindow() {
    // The sound output can outlive the window, so closing while out of focus must not leave it
    // paused. The renderer is then freed while its context still exists.
    if (s_->sound) s_->sound->setPaused(false);
    s_->renderer.reset();
}

bool GameWindow::ok() const {
    return s_->opened;
}
WindowEvents& GameWindow::events() {
    return *s_->events;
}
const WindowReport& GameWindow::report() const {
    return s_->report;
}

FrameHost::Pass GameWindow::begin(Engine&) {
    State& s = *s_;
    s.passStart = Clock::now();
    Pass pass;
    SDL_Event e;
    // A close request does not end the loop: the rest of the queue is still handled before the
    // pass returns.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            pass.open = false;
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                pass.open = false;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && s.options.pauseOnFocusLoss) {
                s.paused = true;
                // Input held at the moment of the pause is let go, so it does not carry over into
                // play afterwards.
                s.backend.releaseEverything();
                if (s.sound) s.sound->setPaused(true);
                log::info("window: focus lost; paused");
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && s.paused) {
                s.paused = false;
                s.last = Clock::now();  // the pause is not a long frame
                if (s.sound) s.sound->setPaused(false);
                log::info("window: focus back; playing");
            }
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                   (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                    (e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                     (e.key.keysym.mod & KMOD_ALT)))) {
            // Key repeats are excluded above, otherwise holding the key would flip the mode over
            // and over. The toggling press itself is not passed to the game.
            s.fullscreen = !s.fullscreen;
            SDL_SetWindowFullscreen(s.sdl.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else {
            s.backend.handle(e);
        }
    }
    s.backend.pollSensors();
    if (!pass.open || s.device.quitRequested()) return pass;
    if (s.paused) {
        // Waits up to 100 ms so that a paused loop does not spin. The null pointer leaves the
        // event in the queue for the next pass, so regained focus is noticed at once.
        SDL_WaitEventTimeout(nullptr, 100);
        pass.paused = true;
        return pass;
    }

    // The window turns with the screen orientation (the arcade plays in portrait).
    if (s.device.orientation() != s.orientation) {
        const bool wasPortrait = isPortrait(s.orientation);
        s.orientation = s.device.orientation();
        // Only a change between portrait and landscape resizes the window; a turn that keeps the
        // shape, or one in fullscreen, leaves it alone.
        if (isPortrait(s.orientation) != wasPortrait && !s.fullscreen) {
            int w = 0, h = 0;
            windowSizeFor(s.orientation, s.options.width, s.options.height, w, h);
            SDL_SetWindowSize(s.sdl.window, w, h);
        }
    }
    // Measured again on each running pass, so resizes and fullscreen changes need no event
    // handling of their own.
    s.layout();

    const Clock::time_point now = Clock::now();
    pass.dt = s.options.fixedDt > 0 ? s.options.fixedDt
                                    : std::chrono::duration<double>(now - s.last).count();
    s.last = now;
    // A measured step is capped at 0.25 s: after a 2 s stall the game advances 0.25 s and the rest
    // is dropped, as last already holds the present time. A fixed step is not clamped.
    if (s.options.fixedDt <= 0) pass.dt = std::clamp(pass.dt, 0.0, 0.25);
    return pass;
}

void GameWindow::present(Engine& engine) {
    State& s = *s_;
    // Uses the layout measured in begin(), so an orientation changed during the engine's frame
    // shows on the next pass.
    s.renderer->render(engine, s.picture, s.drawableWidth, s.drawableHeight);
    SDL_GL_SwapWindow(s.sdl.window);
    ++s.report.frames;
    if (s.report.frames == 1) {
        s.report.secondsToFirstFrame = secondsSince(s.started);
        log::info("window: first frame shown after " +
                  std::to_string(static_cast<int>(s.report.secondsToFirstFrame * 1000)) + " ms");
    }
    s.report.seconds = secondsSince(s.started);
}

double GameWindow::idleSeconds() const {
    if (s_->capSeconds <= 0) return 0;
    // Counted from the start of the pass, so events, game and drawing all use up the cap: at 60
    // frames per second a 10 ms pass leaves about 6.7 ms, and a slower one than the cap leaves 0.
    return std::max(0.0, s_->capSeconds - secondsSince(s_->passStart));
}

int runWindow(Engine& engine, const WindowOptions& options) {
    WindowReport report;
    return runWindow(engine, options, report);
}

int runWindow(Engine& engine, const WindowOptions& options, WindowReport& report) {
    // Cleared first, so a window that fails to open leaves an empty report and not an earlier
    // run's numbers.
    report = {};
    GameWindow window(engine, options);
    if (!window.ok()) return 1;
    FrameLoop loop(engine, &window);
    loop.fixedDt = 0;  // the window measures (or applies options.fixedDt itself)
    loop.maxFrames = options.maxFrames;
    // Wrapped only when set, since calling an empty std::function throws. The captured references
    // stay valid because the loop runs within this function.
    if (options.beforeFrame)
        loop.beforeFrame = [&](Engine& e) {
            options.beforeFrame(e, window.events(), loop.frames());
        };
    loop.run();
    report = window.report();
    return 0;
}

}  // namespace engine
