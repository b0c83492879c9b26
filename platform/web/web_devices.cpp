#include "platform/web/web_devices.h"

#include <emscripten.h>

#include "platform/input/device_motion.h"
#include "platform/input/vibration.h"

namespace engine {

WebDevices::WebDevices(Engine& engine) : engine_(engine) {
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    EM_ASM({
        Module.gsTilt = null;
        Module.gsTiltAsk = typeof DeviceOrientationEvent !== 'undefined' &&
                           typeof DeviceOrientationEvent.requestPermission === 'function';
        window.addEventListener('deviceorientation', function(e) {
            if (e.beta === null || e.gamma === null) return;
            Module.gsTilt = [e.beta, e.gamma];
        });
        if (Module.gsTiltAsk) {
            // The browser wants a tap before it gives the orientation: ask at the first one.
            const ask = function() {
                document.removeEventListener('touchend', ask, true);
                document.removeEventListener('click', ask, true);
                DeviceOrientationEvent.requestPermission().catch(function() {});
            };
            document.addEventListener('touchend', ask, true);
            document.addEventListener('click', ask, true);
        }
    });
    // clang-format on
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    const bool motor = EM_ASM_INT({ return 'vibrate' in navigator && navigator.maxTouchPoints > 0 ? 1 : 0; });
    // clang-format on
    if (motor)
        engine.service<Vibration>().setBackend([](int ms) {
            // JavaScript inside: the formatter would split its operators.
            // clang-format off
            EM_ASM({ try { navigator.vibrate($0); } catch (e) {} }, ms);
            // clang-format on
        });
}

WebDevices::~WebDevices() {
    if (Vibration* v = engine_.findService<Vibration>()) v->setBackend(nullptr);
}

void WebDevices::frameStart(Engine& engine, float) {
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    const int state = EM_ASM_INT({ return Module.gsTilt ? 1 : (Module.gsTiltAsk ? 2 : 0); });
    // clang-format on
    DeviceMotion& motion = engine.service<DeviceMotion>();
    motion.setAvailable(state != 0);
    if (state != 1) return;
    DeviceOrientation o;
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    o.beta = static_cast<float>(EM_ASM_DOUBLE({ return Module.gsTilt[0]; }));
    // clang-format on
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    o.gamma = static_cast<float>(EM_ASM_DOUBLE({ return Module.gsTilt[1]; }));
    // clang-format on
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    o.screenAngle = EM_ASM_INT({
        const o = screen.orientation;
        return o && typeof o.angle === 'number' ? o.angle : (window.orientation || 0);
    });
    // clang-format on
    motion.setOrientation(o);
}

}  // namespace engine
