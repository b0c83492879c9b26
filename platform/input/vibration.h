// Vibration: short pulses of the device's vibration motor, one per engine (a service).
//
// A backend (the page's vibrate call, a desktop pad's rumble) installs itself with
// setBackend and makes the motor available. pulse() reaches it only while the motor is
// available and `enabled` (the player's setting); every pulse that went out is counted, for
// tests and the scenario runner.
#pragma once

#include <functional>

namespace engine {

class Engine;

class Vibration {
  public:
    using Backend = std::function<void(int milliseconds)>;
    // Pulse lengths: a passing mark (a checkpoint), a knock (a crash), an ending.
    static constexpr int kTap = 40, kKnock = 70, kEnd = 150;
    bool enabled = true;

    void setBackend(Backend backend) { backend_ = std::move(backend); }
    bool available() const { return static_cast<bool>(backend_) || simulated_; }
    // Tests: an available motor that only counts.
    void simulate(bool on) { simulated_ = on; }
    void pulse(int milliseconds) {
        if (!enabled || !available()) return;
        ++pulses_;
        lastMilliseconds_ = milliseconds;
        if (backend_) backend_(milliseconds);
    }
    int pulses() const { return pulses_; }
    int lastMilliseconds() const { return lastMilliseconds_; }
    // A pulse on the engine's motor, where there is one (not made here: a game that never
    // set one up has none).
    static void pulseOn(Engine& engine, int milliseconds);

  private:
    Backend backend_;
    bool simulated_ = false;
    int pulses_ = 0;
    int lastMilliseconds_ = 0;
};

}  // namespace engine
