// EngineAudio: the car's engine sound. Mixes three looping sources (idle, running, reverse)
// by volume and pitch from the CarController's speed ratio every frame, and holds the engine
// start sequence (StartEngine), which the controller runs as its own routine on the first
// throttle: start sound and torque at once, loops audible after 0.6 s, fully running 0.4 s
// later. The loops are expected to be playing from the scene's start; only their volume and
// pitch are set here.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class AudioSource;
}

class CarController;

class EngineAudio : public engine::Component {
  public:
    engine::Ref<engine::AudioSource> runningSound;
    float runningMaxVolume = 0;
    float runningMaxPitch = 0;
    engine::Ref<engine::AudioSource> reverseSound;
    float reverseMaxVolume = 0;
    float reverseMaxPitch = 0;
    engine::Ref<engine::AudioSource> idleSound;
    float idleMaxVolume = 0;
    float speedRatio = 0;
    // Rev-limiter wobble, computed near the top of the rev range; the mix does not use it.
    float revLimiter = 0;
    float LimiterSound = 1;
    float LimiterFrequency = 3;
    float LimiterEngage = 0.8f;
    bool isEngineRunning = false;
    engine::Ref<engine::AudioSource> startingSound;
    engine::Ref<CarController> carController;

    engine::Routine StartEngine();

    void onStart() override;
    void onFrame() override;
};
