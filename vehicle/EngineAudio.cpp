/*
 * Turns the controller's signed speed ratio into loop volumes and pitches: the sign picks the
 * running or the reverse loop, the size sets how loud and high it plays. The loops stay muted from
 * onStart until StartEngine sets isEngineRunning, which onFrame checks before mixing.
 */
#include "vehicle/EngineAudio.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "vehicle/CarController.h"

namespace math = engine::math;
using engine::need;

void EngineAudio::onStart() {
    // The controller on this same object replaces whatever carController held before, even when
    // none is found.
    CarController* controller = getComponent<CarController>();
    carController = controller ? controller->ref<CarController>() : engine::Ref<CarController>();
    need(idleSound, "idleSound").setVolume(0);
    need(runningSound, "runningSound").setVolume(0);
    need(reverseSound, "reverseSound").setVolume(0);
}

void EngineAudio::onFrame() {
    float sign = 0;
    if (CarController* controller = carController.get()) {
        const float s = controller->GetSpeedRatio();
        // A ratio of 0 counts as forward, so a started car at rest plays the running loop at 0.3
        // beside the idle loop.
        sign = s >= 0 ? 1.f : -1.f;
        speedRatio = std::fabs(s);
    }

    // With the default settings a ratio of 1 swings this between 0 and 2 x 0.2 = 0.4; below the
    // threshold the last value stays.
    if (speedRatio > LimiterEngage)
        revLimiter = (math::sin(static_cast<float>(time()) * LimiterFrequency) + 1) * LimiterSound *
                     (speedRatio - LimiterEngage);

    if (isEngineRunning) {
        need(idleSound, "idleSound").setVolume(math::lerp(0.1f, idleMaxVolume, speedRatio));
        if (sign > 0) {
            need(reverseSound, "reverseSound").setVolume(0);
            engine::AudioSource& running = need(runningSound, "runningSound");
            running.setVolume(math::lerp(0.3f, runningMaxVolume, speedRatio));
            running.pitch = math::lerp(0.3f, runningMaxPitch, speedRatio);
        } else {
            need(runningSound, "runningSound").setVolume(0);
            engine::AudioSource& reverse = need(reverseSound, "reverseSound");
            reverse.setVolume(math::lerp(0.f, reverseMaxVolume, speedRatio));
            reverse.pitch = math::lerp(0.2f, reverseMaxPitch, speedRatio);
        }
    } else {
        need(idleSound, "idleSound").setVolume(0);
        need(runningSound, "runningSound").setVolume(0);
    }
}

// Two flags share a name: the bool here opens the mix, while the controller's number goes to 1 at
// once and to 2 after 0.6 + 0.4 = 1 s.
engine::Routine EngineAudio::StartEngine() {
    need(startingSound, "startingSound").play();
    need(carController, "carController").isEngineRunning = 1;
    co_await engine::WaitSeconds{0.6};
    isEngineRunning = true;
    co_await engine::WaitSeconds{0.4};
    need(carController, "carController").isEngineRunning = 2;
}
