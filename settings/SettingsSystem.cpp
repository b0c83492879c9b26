/*
 * Re-reads the settings at each frame start and pushes them into the audio, rendering, driving and
 * vibration services, so nobody has to announce a change. Under Auto, measure() runs before the
 * quality is set, so a step down counts from that same frame. autoPick_ only ever goes down, and
 * it is kept while a chosen level is in force.
 */
#include "settings/SettingsSystem.h"

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/input/device_motion.h"
#include "platform/input/vibration.h"
#include "platform/packages/vehicle_physics.h"

namespace {
constexpr double kWindow = 2.0;  // seconds of frames per measurement
constexpr double kSettle = 0.5;  // seconds left out after a scene switch
// 20 ms: a window must average longer than this to step down.
constexpr double kSlowFrame = 1.0 / 50;
}  // namespace

engine::RenderSettings::Quality SettingsSystem::qualityFor(int level) {
    // Fields a level leaves alone, such as shadows at Medium, keep the defaults of Quality.
    engine::RenderSettings::Quality q;  // High: everything
    // In a page, Medium and Low also give the canvas fewer pixels than a dense phone screen
    // has: every pixel the interface covers and the browser composes costs there, not only
    // the 3-D pass's.
    if (level == GameSettings::Medium) {
        q.pixelRatio = 1.5f;
        q.resolution = 0.75f;
        q.particles = 0.5f;
        q.skidMarks = 0.6f;
        q.fogReach = 0.8f;
    } else if (level == GameSettings::Low) {
        q.pixelRatio = 1;
        q.resolution = 0.5f;
        q.shadows = false;
        q.particles = 0.25f;
        q.skidMarks = 0.3f;
        q.fogReach = 0.45f;
    }
    return q;
}

int SettingsSystem::level() const {
    return current_.graphics == GameSettings::Auto ? autoPick_ : current_.graphics;
}

void SettingsSystem::measure(float realDelta) {
    // seenLoads_ starts at the largest uint64_t, so the first measured frame counts as a switch
    // too. The part-filled window is dropped, so no average mixes two scenes.
    if (engine_.sceneLoads() != seenLoads_) {
        seenLoads_ = engine_.sceneLoads();
        windowSeconds_ = 0;
        windowFrames_ = 0;
        skipSeconds_ = kSettle;
        return;
    }
    if (skipSeconds_ > 0) {
        skipSeconds_ -= realDelta;
        return;
    }
    windowSeconds_ += realDelta;
    // The comma counts the frame before the test, so the division below has at least one frame.
    if (++windowFrames_, windowSeconds_ < kWindow) return;
    const double average = windowSeconds_ / windowFrames_;
    windowSeconds_ = 0;
    windowFrames_ = 0;
    // For example, 80 frames of 25 ms fill the 2 s window; 25 ms is over 20 ms, so High (3)
    // becomes Medium (2).
    if (average > kSlowFrame && autoPick_ > GameSettings::Low) {
        --autoPick_;
        std::string line = "settings: graphics auto picked ";
        line += GameSettings::graphicsName(autoPick_);
        line += " (frames took ";
        line += std::to_string(static_cast<int>(average * 1000 + 0.5));
        line += " ms)";
        engine::log::info(line);
        skipSeconds_ = kSettle;  // the new level's frames only
    }
}

void SettingsSystem::frameStart(engine::Engine& engine, float realDelta) {
    current_ = reader_.read();
    const GameSettings& s = current_;
    if (s.graphics == GameSettings::Auto && measuring) measure(realDelta);

    auto& audio = engine.service<engine::AudioSystem>();
    audio.musicVolume = static_cast<float>(s.musicVolume) / 100.f;
    audio.effectsVolume = static_cast<float>(s.effectsVolume) / 100.f;
    engine.service<engine::RenderSettings>().quality = qualityFor(level());

    VehiclePhysics::DriverAids& aids = VehiclePhysics::aids();
    const auto& motion = engine.service<engine::DeviceMotion>();
    aids.tilt = s.tilt && motion.available();
    // Updated even with tilt steering off, so that CentreTilt() has a value to store; without a
    // reading the last roll stands.
    if (motion.hasReading()) lastRoll_ = engine::DeviceMotion::screenRoll(motion.orientation());
    aids.tiltSteer = aids.tilt ? GameSettings::tiltSteering(lastRoll_, s.tiltCentre,
                                                            static_cast<float>(s.tiltDeadZone),
                                                            s.tiltSensitivity)
                               : 0.f;
    aids.autoAccelerate = s.autoAccelerate;
    aids.leftHanded = s.leftHanded;
    aids.controlScale = static_cast<float>(s.controlSize) / 100.f;
    aids.cameraDistance = GameSettings::cameraFactor(s.camera);
    engine.service<engine::Vibration>().enabled = s.vibration;
}
