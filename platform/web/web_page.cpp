#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/picture_layout.h"
#include "platform/input/input.h"
#include "platform/render/render_settings.h"
#include "platform/sound/sound_output.h"

namespace engine {

namespace {

// KeyboardEvent.code -> our keys (by position, as the desktop's scancodes).
Key keyForCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? Key::Alpha0
                              : static_cast<Key>(static_cast<int>(Key::Alpha1) + (code[5] - '1'));
    static const std::map<std::string_view, Key> named = {
        {"Space", Key::Space},
        {"Enter", Key::Return},
        {"NumpadEnter", Key::KeypadEnter},
        {"Escape", Key::Escape},
        {"Tab", Key::Tab},
        {"Backspace", Key::Backspace},
        {"ShiftLeft", Key::LeftShift},
        {"ShiftRight", Key::RightShift},
        {"ControlLeft", Key::LeftCtrl},
        {"ControlRight", Key::RightCtrl},
        {"AltLeft", Key::LeftAlt},
        {"AltRight", Key::RightAlt},
        {"ArrowLeft", Key::LeftArrow},
        {"ArrowRight", Key::RightArrow},
        {"ArrowUp", Key::UpArrow},
        {"ArrowDown", Key::DownArrow},
    };
    auto it = named.find(code);
    return it == named.end() ? Key::None : it->second;
}

double nowSeconds() {
    return emscripten_get_now() / 1000.0;
}

}  // namespace

struct WebPage::State {
    State(Engine& e, const WebPageOptions& o)
        : engine(e), options(o), input(e.service<Input>()), device(e.service<Device>()) {}

    Engine& engine;
    WebPageOptions options;
    Input& input;
    Device& device;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<GlRenderer> renderer;
    SoundOutput* sound = nullptr;
    bool opened = false;
    bool hidden = false;
    bool unlocked = false;
    double last = 0;
    double cssWidth = 0, cssHeight = 0;
    int width = 1, height = 1;  // drawing buffer
    PixelRect picture{0, 0, 1, 1};
    int orientationShown = -1;
    std::map<long, int> fingers;      // browser touch identifier -> our finger number
    float safeCss[4] = {0, 0, 0, 0};  // left, top, right, bottom
    // Gamepads: the buttons held at the last sample, per pad; the stick and triggers.
    std::map<int, unsigned> padButtons;
    float stickX = 0, stickY = 0;  // what was last fed as the raw axes
    bool padAxes = false;
    int padWait = 0;  // frames until the pads are looked for again while none is there
    // The page's size is read again only when the browser says it changed (or the safe areas
    // did), and every kRecheckFrames frames in case a style change moved it silently:
    // reading an element's size each frame costs the page a style pass and a query.
    static constexpr int kRecheckFrames = 30;
    bool sizeDirty = true;
    int recheck = 0;
    float pixelRatioCap = 0;  // the graphics setting's, when the canvas was last sized

    const char* canvas() const { return options.canvas.c_str(); }

    // CSS pixels on the canvas (top-left origin) -> picture pixels (bottom-left origin).
    Vec2 toPicture(double x, double y) const {
        const double sx = cssWidth > 0 ? width / cssWidth : 1,
                     sy = cssHeight > 0 ? height / cssHeight : 1;
        return {static_cast<float>(x * sx - picture.x),
                static_cast<float>((height - y * sy) - picture.y)};
    }
    Vec2 toPage(Vec2 p) const {
        const double sx = cssWidth > 0 ? width / cssWidth : 1,
                     sy = cssHeight > 0 ? height / cssHeight : 1;
        return {static_cast<float>((p.x + picture.x) / sx),
                static_cast<float>((height - (p.y + picture.y)) / sy)};
    }

    void layout() {
        const float cap =
            std::min(options.maxPixelRatio, engine.service<RenderSettings>().quality.pixelRatio);
        if (cap != pixelRatioCap) sizeDirty = true;
        if (++recheck >= kRecheckFrames) sizeDirty = true;
        if (sizeDirty) {
            sizeDirty = false;
            recheck = 0;
            pixelRatioCap = cap;
            emscripten_get_element_css_size(canvas(), &cssWidth, &cssHeight);
            const double ratio = std::max(
                0.25, std::min(emscripten_get_device_pixel_ratio(), static_cast<double>(cap)));
            const int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
            const int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
            if (w != width || h != height) {
                width = w;
                height = h;
                emscripten_set_canvas_element_size(canvas(), width, height);
            }
        }
        // The game's orientation may change with any frame (a scene that stands upright).
        picture = fitPicture(width, height, device.orientation());
        input.screenSize = Vec2(picture.width, picture.height);
        // A letterbox bar already keeps the picture off part of a covered edge.
        const double sx = cssWidth > 0 ? width / cssWidth : 1,
                     sy = cssHeight > 0 ? height / cssHeight : 1;
        const auto inset = [](double covered, double bar) {
            return static_cast<float>(std::max(0.0, covered - bar));
        };
        input.safeInsets.left = inset(safeCss[0] * sx, picture.x);
        input.safeInsets.top = inset(safeCss[1] * sy, height - picture.y - picture.height);
        input.safeInsets.right = inset(safeCss[2] * sx, width - picture.x - picture.width);
        input.safeInsets.bottom = inset(safeCss[3] * sy, picture.y);
        const int portrait = isPortrait(device.orientation()) ? 1 : 0;
        if (portrait != orientationShown) {
            orientationShown = portrait;
            sizeDirty = true;  // the page's style may size the canvas by the orientation
            // JavaScript inside: the formatter would split its operators.
            // clang-format off
            EM_ASM({ document.body.dataset.orientation = $0 ? 'portrait' : 'landscape'; }, portrait);
            // clang-format on
        }
    }

    // The first gesture: sound may start, and the back key becomes the game's.
    void gesture() {
        if (unlocked) return;
        unlocked = true;
        // The phone's back key (or the browser's back) is the game's Escape: a history entry of
        // our own takes it, and is put back each time, so the page stays. Browsers honour an
        // entry only once the page has been touched, hence here.
        // JavaScript inside: the formatter would split its operators.
        // clang-format off
        EM_ASM({
            if (!window.history || !history.pushState || Module.gsBackArmed) return;
            Module.gsBackArmed = true;
            Module.gsBack = 0;
            history.pushState({gearshift: 1}, '');
            window.addEventListener('popstate', function() {
                Module.gsBack = (Module.gsBack | 0) + 1;
                history.pushState({gearshift: 1}, '');
            });
        });
        // clang-format on
        // JavaScript inside: the formatter would split its operators.
        // clang-format off
        EM_ASM({
            if (typeof AL !== 'undefined' && AL.contexts)
                for (const c of Object.values(AL.contexts))
                    if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
        });
        // clang-format on
    }

    // Gamepads, as the desktop maps a game controller: the left stick's x is the raw
    // "Horizontal", its y or the triggers (whichever is further out) the raw "Vertical"; A, B,
    // X and Y are Pad0-3. Only pads with the browser's standard mapping are read.
    // While no pad is there they are looked for four times a second, not every frame: the
    // browser makes a fresh list of them at each look.
    void sampleGamepads() {
        if (!padAxes && padButtons.empty() && padWait-- > 0) return;
        padWait = 15;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        const int count = emscripten_get_num_gamepads();
        float x = 0, y = 0, gas = 0, stop = 0;
        bool any = false;
        static constexpr Key kPad[] = {Key::Pad0, Key::Pad1, Key::Pad2, Key::Pad3};
        for (int i = 0; i < count; ++i) {
            EmscriptenGamepadEvent pad;
            if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS ||
                !pad.connected || std::strcmp(pad.mapping, "standard") != 0)
                continue;
            any = true;
            const auto axis = [&](int a) {
                return a < pad.numAxes ? static_cast<float>(std::clamp(pad.axis[a], -1.0, 1.0))
                                       : 0.f;
            };
            const auto analog = [&](int b) {
                return b < pad.numButtons ? static_cast<float>(pad.analogButton[b]) : 0.f;
            };
            if (std::fabs(axis(0)) > std::fabs(x)) x = axis(0);
            if (std::fabs(axis(1)) > std::fabs(y)) y = -axis(1);  // the browser's y points down
            gas = std::max(gas, analog(7));
            stop = std::max(stop, analog(6));
            unsigned held = 0;
            for (int b = 0; b < 4 && b < pad.numButtons; ++b)
                if (pad.digitalButton[b]) held |= 1u << b;
            const unsigned was = padButtons[pad.index];
            for (int b = 0; b < 4; ++b) {
                const unsigned bit = 1u << b;
                if ((held & bit) && !(was & bit)) input.press(kPad[b]);
                if (!(held & bit) && (was & bit)) input.release(kPad[b]);
            }
            padButtons[pad.index] = held;
        }
        if (!any && !padAxes) return;
        if (!any) {
            for (auto& [index, held] : padButtons)
                for (int b = 0; b < 4; ++b)
                    if (held & (1u << b)) input.release(kPad[b]);
            padButtons.clear();
        }
        padAxes = any;
        const float triggers = gas - stop;
        const float vertical = std::fabs(triggers) > std::fabs(y) ? triggers : y;
        if (x != stickX) input.setRawAxis("Horizontal", stickX = x);
        if (vertical != stickY) input.setRawAxis("Vertical", stickY = vertical);
    }

    void setHidden(bool now) {
        if (now == hidden) return;
        hidden = now;
        if (hidden) {
            input.releaseAll();
            fingers.clear();
            padButtons.clear();
            if (sound) sound->setPaused(true);
            log::info("page: hidden; paused");
            if (options.onHidden) options.onHidden();
        } else {
            last = nowSeconds();  // the hidden time is not a long frame
            if (sound) sound->setPaused(false);
            log::info("page: shown again; playing");
        }
    }
};

namespace {

using State = WebPage::State;

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    State& s = *static_cast<State*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 p = s.toPicture(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (s.fingers.count(t.identifier)) continue;
            const int id = s.input.freeTouchId();
            s.fingers[t.identifier] = id;
            s.input.touchDown(id, p);
        } else {
            auto it = s.fingers.find(t.identifier);
            if (it == s.fingers.end()) continue;
            s.input.touchMove(it->second, p);
            if (type != EMSCRIPTEN_EVENT_TOUCHMOVE) {
                s.input.touchUp(it->second, type == EMSCRIPTEN_EVENT_TOUCHCANCEL);
                s.fingers.erase(it);
            }
        }
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) s.gesture();
    return EM_TRUE;  // no mouse events made up from touches, no scrolling or zooming
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    State& s = *static_cast<State*>(user);
    const Vec2 p = s.toPicture(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        s.input.pointerMove(p);
        return EM_FALSE;
    }
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (e->button == 0) {
        if (down)
            s.input.pointerDown(p);
        else {
            s.input.pointerMove(p);
            s.input.pointerUp();
        }
    } else if (e->button == 1 || e->button == 2) {
        const Key k = e->button == 2 ? Key::Mouse1 : Key::Mouse2;
        if (down)
            s.input.press(k);
        else
            s.input.release(k);
    }
    if (!down) s.gesture();
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    State& s = *static_cast<State*>(user);
    const Key k = keyForCode(e->code);
    if (k == Key::None) return EM_FALSE;  // the browser's own keys stay the browser's
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!e->repeat) s.input.press(k);
    } else {
        s.input.release(k);
        s.gesture();
    }
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<State*>(user)->setHidden(e->hidden);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
    static_cast<State*>(user)->sizeDirty = true;
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* user) {
    State& s = *static_cast<State*>(user);
    s.input.releaseAll();  // keys and fingers held while the page lost focus let go
    s.fingers.clear();
    s.padButtons.clear();
    return EM_FALSE;
}

}  // namespace

namespace {
// What kind of device the page runs on, for the texts worded per device ("TAP TO START" on a
// phone): a touch screen as the main pointer is a phone or tablet, named by its system.
void describeDevice(Device& device) {
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    const int kind = EM_ASM_INT({
        const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
        const ua = navigator.userAgent || '';
        const apple = /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1);
        if (touch) return apple ? 1 : 2;
        if (/Windows/.test(ua)) return 3;
        if (/Macintosh/.test(ua)) return 4;
        return 5;
    });
    // clang-format on
    static constexpr const char* kNames[] = {"", "iOS", "Android", "Windows", "macOS", "Linux"};
    device.setPlatformName(kNames[kind >= 1 && kind <= 5 ? kind : 5]);
    device.setKind(kind <= 2 ? DeviceKind::Handheld : DeviceKind::Desktop);
}
}  // namespace

WebPage::WebPage(Engine& engine, const WebPageOptions& options)
    : s_(std::make_unique<State>(engine, options)) {
    State& s = *s_;
    describeDevice(engine.service<Device>());
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    s.context = emscripten_webgl_create_context(s.canvas(), &attrs);
    if (s.context <= 0) {
        log::error("page: this browser gives no WebGL2 context");
        return;
    }
    emscripten_webgl_make_context_current(s.context);
    s.renderer = std::make_unique<GlRenderer>();
    if (!s.renderer->ok()) return;
    s.renderer->settings.adBanners = options.adBanners;
    // As the window does: a phone that cannot hold the display rate draws the 3-D pass
    // smaller (never below half) until it can.
    s.renderer->settings.autoRenderScale = true;
    if (options.sound) {
        s.sound = &engine.service<SoundOutput>();
        if (!s.sound->isOpen()) s.sound->open();
    }
    const char* c = s.canvas();
    emscripten_set_touchstart_callback(c, &s, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(c, &s, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(c, &s, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(c, &s, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(c, &s, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &s, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(c, &s, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &s, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &s, EM_FALSE, onKey);
    emscripten_set_visibilitychange_callback(&s, EM_FALSE, onVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &s, EM_FALSE, onBlur);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &s, EM_FALSE, onResize);
    s.last = nowSeconds();
    s.layout();
    s.opened = true;
}

WebPage::~WebPage() {
    State& s = *s_;
    const char* c = s.canvas();
    emscripten_set_touchstart_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(c, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    s.renderer.reset();
    if (s.context > 0) emscripten_webgl_destroy_context(s.context);
}

bool WebPage::ok() const {
    return s_->opened;
}

const RenderStats* WebPage::renderStats() const {
    return s_->renderer ? &s_->renderer->stats() : nullptr;
}

Vec2 WebPage::toPage(Vec2 picturePoint) const {
    return s_->toPage(picturePoint);
}

void WebPage::setSafeArea(float left, float top, float right, float bottom) {
    const float in[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) s_->safeCss[i] = std::isfinite(in[i]) ? std::max(0.f, in[i]) : 0.f;
    s_->sizeDirty = true;
}

FrameHost::Pass WebPage::begin(Engine&) {
    State& s = *s_;
    Pass pass;
    if (s.hidden) {
        pass.paused = true;
        return pass;
    }
    // Back presses since the last frame: each is an Escape tap (down and up before the sample).
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    const int backs = EM_ASM_INT({
        const n = Module.gsBack | 0;
        Module.gsBack = 0;
        return n;
    });
    // clang-format on
    for (int i = 0; i < backs; ++i) {
        s.input.press(Key::Escape);
        s.input.release(Key::Escape);
    }
    s.layout();
    s.sampleGamepads();
    const double now = nowSeconds();
    pass.dt = std::clamp(now - s.last, 0.0, 0.25);
    s.last = now;
    return pass;
}

// Needs the renderer, so it may be called only when ok() is true, and after begin() has set the
// picture for this frame.
void WebPage::present(Engine& engine) {
    State& s = *s_;
    s.renderer->render(engine, s.picture, s.width, s.height);
    // The browser shows the drawing buffer when the animation frame returns.
}

namespace {

EM_BOOL animationFrame(double, void* user) {
    FrameLoop& loop = *static_cast<FrameLoop*>(user);
    // Returning false is what ends the browser's animation loop.
    return loop.step() ? EM_TRUE : EM_FALSE;
}

}  // namespace

void WebPage::run(FrameLoop& loop) {
    emscripten_request_animation_frame_loop(animationFrame, &loop);
}

}  // namespace engine
