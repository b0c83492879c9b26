/*
 * Loads the player's settings from the preference store and turns some of them into values the
 * game can use. Reader::read() fetches each key through whole() or real(), which replace a missing
 * or out-of-range value with the default. The Reader remembers rejected values, so repeated reads
 * do not repeat the same warning. The static helpers keep no state and map tilt, camera and
 * graphics settings to a steering amount, a factor and a label.
 */
#include "settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/store/prefs_store.h"

using engine::PrefsStore;

namespace {

void warn(std::string_view key, const std::string& value, const std::string& def) {
    std::string line = "settings: ";
    line += key;
    line += " holds ";
    line += value;
    line += ", which is not a valid setting; using ";
    line += def;
    engine::log::warning(line);
}

}  // namespace

// The slot indexes the warning memory, so each key needs a slot of its own. A missing key gives
// the default silently; a valid value clears the slot, so a later bad one warns again.
int GameSettings::Reader::whole(std::string_view key, int lo, int hi, int def, int slot) {
    const engine::StoreBackend& store = PrefsStore::backend();
    if (!store.hasKey(key)) return def;
    const std::optional<int> v = store.getInt(key);
    if (v && *v >= lo && *v <= hi) {
        warned_[slot] = false;
        return *v;
    }
    // If the store gives no int, the real value plus 0.5 identifies the bad entry: 200.0 becomes
    // 200.5, distinct from a whole 200, so a change of type warns anew.
    const double seen = v ? *v : 0.5 + static_cast<double>(store.getFloat(key).value_or(0));
    if (!warned_[slot] || warnedValue_[slot] != seen) {
        warned_[slot] = true;
        warnedValue_[slot] = seen;
        warn(key, v ? std::to_string(*v) : "a real number", std::to_string(def));
    }
    return def;
}

float GameSettings::Reader::real(std::string_view key, float lo, float hi, float def, int slot) {
    const engine::StoreBackend& store = PrefsStore::backend();
    if (!store.hasKey(key)) return def;
    const std::optional<float> v = store.getFloat(key);
    if (v && std::isfinite(*v) && *v >= lo && *v <= hi) {
        warned_[slot] = false;
        return *v;
    }
    // Mirrors whole(): an entry that is not a real number is remembered as its int plus 0.5.
    double seen = v ? *v : 0.5 + store.getInt(key).value_or(0);
    if (std::isnan(seen)) seen = 1e300;  // so that it compares equal to itself
    if (!warned_[slot] || warnedValue_[slot] != seen) {
        warned_[slot] = true;
        warnedValue_[slot] = seen;
        warn(key, v ? std::to_string(*v) : "a whole number", std::to_string(def));
    }
    return def;
}

GameSettings GameSettings::Reader::read() {
    namespace k = settings_keys;
    GameSettings s;
    // An untouched instance supplies the defaults, so they are defined only in the class.
    const GameSettings d;
    s.musicVolume = whole(k::MusicVolume, 0, 100, d.musicVolume, 0);
    s.effectsVolume = whole(k::EffectsVolume, 0, 100, d.effectsVolume, 1);
    // The range check relies on Auto and High being the lowest and highest graphics values.
    s.graphics = whole(k::Graphics, Auto, High, d.graphics, 2);
    s.tilt = whole(k::TiltSteering, 0, 1, d.tilt ? 1 : 0, 3) == 1;
    s.tiltSensitivity = whole(k::TiltSensitivity, 50, 200, d.tiltSensitivity, 4);
    s.tiltDeadZone = whole(k::TiltDeadZone, 0, 15, d.tiltDeadZone, 5);
    s.tiltCentre = real(k::TiltCentre, -60, 60, d.tiltCentre, 6);
    s.leftHanded = whole(k::LeftHanded, 0, 1, d.leftHanded ? 1 : 0, 7) == 1;
    s.controlSize = whole(k::ControlSize, 75, 150, d.controlSize, 8);
    s.autoAccelerate = whole(k::AutoAccelerate, 0, 1, d.autoAccelerate ? 1 : 0, 9) == 1;
    s.vibration = whole(k::Vibration, 0, 1, d.vibration ? 1 : 0, 10) == 1;
    s.camera = whole(k::CameraDistance, Near, Far, d.camera, 11);
    return s;
}

// Returns steering from -1 to 1, rising evenly from the edge of the dead zone to full lock. At
// sensitivity 100 full lock is 30 degrees, at 200 it is 15. With a dead zone of 5, a tilt of 15
// past the centre gives (15 - 5) / (30 - 5) = 0.4.
float GameSettings::tiltSteering(float roll, float centre, float deadZone, int sensitivityPercent) {
    // Past the centre, wrapped so that a centre near one end still turns both ways.
    float a = std::remainder(roll - centre, 360.f);
    const float fullLock =
        30.f * 100.f / static_cast<float>(std::clamp(sensitivityPercent, 1, 1000));
    const float dz = std::max(0.f, deadZone);
    const float mag = std::fabs(a);
    if (mag <= dz) return 0;
    // When the dead zone reaches or passes full lock there is no ramp left, so steering jumps to
    // full and the division by zero or a negative span is avoided.
    const float k = fullLock > dz ? std::min(1.f, (mag - dz) / (fullLock - dz)) : 1.f;
    return a < 0 ? -k : k;
}

// A value other than Near or Far gives the neutral factor 1.
float GameSettings::cameraFactor(int camera) {
    switch (camera) {
        case Near:
            return 0.75f;
        case Far:
            return 1.35f;
        default:
            return 1.f;
    }
}

const char* GameSettings::graphicsName(int graphics) {
    switch (graphics) {
        case Low:
            return "LOW";
        case Medium:
            return "MEDIUM";
        case High:
            return "HIGH";
        default:
            return "AUTO";
    }
}
