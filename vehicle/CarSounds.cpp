/*
 * Sets the squeal and high-revs loops from the car's state each frame and plays a one-off sound
 * when a collision begins. Both loops are muted at start. The squeal level is carried from frame
 * to frame so that it can glide, while the high-revs volume follows the speed ratio directly.
 */
#include "vehicle/CarSounds.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "vehicle/EngineAudio.h"

namespace math = engine::math;

namespace {
// Seconds for the squeal to close most of the way to its level: quick to start, slower to go.
constexpr float kSquealRise = 0.03f, kSquealFall = 0.12f;
// The high-revs loop comes in over this stretch of the engine's speed ratio.
constexpr float kHighRevFrom = 0.55f, kHighRevFull = 0.95f;
}  // namespace

float slideAmount(const engine::PhysicsWheel& wheel, float peakShare) {
    engine::WheelHit hit;
    if (!wheel.getGroundHit(hit)) return 0;
    // A slip of 0.3 against a peak of 0.2 gives 1.5, and so a slide of 0.5 once the 1 is taken
    // off. The small floor prevents division by zero.
    const float side = std::fabs(hit.sidewaysSlip) /
                       std::max(1e-4f, wheel.sidewaysFriction.extremumSlip * peakShare);
    // The sign is kept here, so only positive forward slip can count.
    const float locked =
        hit.forwardSlip / std::max(1e-4f, wheel.forwardFriction.extremumSlip * peakShare);
    return std::clamp(std::max(side, locked) - 1, 0.f, 1.f);
}

float CarSounds::impactVolume(float impulse) const {
    // Written as a negation so that a NaN impulse also gives 0.
    if (!(impulse > minImpulse)) return 0;
    // With the default limits an impulse of 3200 is halfway, giving a volume of 0.625.
    const float t =
        std::clamp((impulse - minImpulse) / std::max(1.f, hardImpulse - minImpulse), 0.f, 1.f);
    return math::lerp(0.25f, 1.f, t);
}

void CarSounds::onStart() {
    EngineAudio* audio = getComponent<EngineAudio>();
    engineAudio_ = audio ? audio->ref<EngineAudio>() : engine::Ref<EngineAudio>();
    if (engine::AudioSource* s = squealSound.get()) s->setVolume(0);
    if (engine::AudioSource* s = highRevSound.get()) s->setVolume(0);
}

void CarSounds::onFrame() {
    float slide = 0;
    for (const auto& w : wheels)
        if (const engine::PhysicsWheel* wheel = w.get())
            slide = std::max(slide, slideAmount(*wheel, peakShare));
    const float target = squealVolume * slide;
    const float dt = std::max(0.f, deltaTime());
    // The exponential makes the glide independent of frame rate: 0.03 s of rising closes about 63%
    // of the gap.
    const float k = 1 - std::exp(-dt / (target > squeal_ ? kSquealRise : kSquealFall));
    squeal_ += (target - squeal_) * k;
    // Ends the decay, which would otherwise only approach 0.
    if (squeal_ < 1e-3f && target == 0) squeal_ = 0;
    if (engine::AudioSource* s = squealSound.get()) {
        s->setVolume(squeal_);
        s->pitch = 0.92f + 0.2f * slide;
    }

    if (engine::AudioSource* s = highRevSound.get()) {
        const EngineAudio* audio = engineAudio_.get();
        float level = 0;
        if (audio && audio->isEngineRunning) {
            const float t = std::clamp(
                (audio->speedRatio - kHighRevFrom) / (kHighRevFull - kHighRevFrom), 0.f, 1.f);
            // Smoothstep eases both ends of the fade; a speed ratio of 0.75 gives half level.
            level = t * t * (3 - 2 * t);
            s->pitch = math::lerp(0.85f, 1.25f, audio->speedRatio);
        }
        s->setVolume(highRevVolume * level);
    }
}

void CarSounds::onCollisionStart(const engine::Collision& collision) {
    const float impulse = math::magnitude(collision.impulse);
    const float volume = impactVolume(impulse);
    if (volume <= 0) return;
    // About 2267 with the default limits.
    const float third = minImpulse + (hardImpulse - minImpulse) / 3;
    const engine::AudioClipPtr& clip = impulse < third ? lightImpact : heavyImpact;
    if (!clip) return;
    const engine::Vec3 at =
        collision.contacts.empty() ? object().position() : collision.contacts.front().point;
    engine::AudioSource::playAtPoint(engine(), clip, at, volume);
}
