// SettingsSystem: applies the player's settings (GameSettings) to the engine at the start of
// every frame, so a change made anywhere (the settings panel, a script, another screen)
// takes effect at once, and the saved values are in force from the first frame after a start.
//
// What it drives: the audio system's music and sound volumes; the renderer's quality
// (resolution, shadows, particle and skid-mark budgets, fog distance); the vehicle package's
// driving aids (tilt steering worked out from DeviceMotion, auto-accelerate, left-handed
// placement, control size, camera distance); and whether Vibration pulses.
//
// Graphics "Auto" starts at High and, once `measuring` is set (by a window or a page: the
// frame time means nothing headless), measures the real frame time over 2-second windows
// (the first half second after a scene switch left out); a window averaging under 50 frames
// a second steps down a level, to Low at the lowest. What it picked lasts for the app run
// and is read by autoPick().
//
// One per engine, made by the game session (and by a settings panel where none was made).
#pragma once

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/render/render_settings.h"
#include "settings/GameSettings.h"

class SettingsSystem : public engine::System {
  public:
    explicit SettingsSystem(engine::Engine& engine) : engine_(engine) {}

    bool measuring = false;

    void frameStart(engine::Engine& engine, float realDelta) override;
    const GameSettings& current() const { return current_; }
    // The graphics level in force (Low, Medium or High): Auto's pick, or the chosen one.
    int level() const;
    int autoPick() const { return autoPick_; }
    // The tilt (DeviceMotion::screenRoll) of the last reading, for "centre".
    float lastRoll() const { return lastRoll_; }

    // The renderer's quality at each level.
    static engine::RenderSettings::Quality qualityFor(int level);

  private:
    void measure(float realDelta);
    engine::Engine& engine_;
    GameSettings::Reader reader_;
    GameSettings current_;
    int autoPick_ = GameSettings::High;
    uint64_t seenLoads_ = ~uint64_t{0};
    double windowSeconds_ = 0, skipSeconds_ = 0;
    int windowFrames_ = 0;
    float lastRoll_ = 0;
};
