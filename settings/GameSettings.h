// The player's settings: volumes, graphics, steering, on-screen controls, vibration and
// camera, saved in the progress store next to every other key (docs/playing.md lists them).
//
// GameSettings::read() takes the saved values as they are now. A key that is absent gives its
// default; a value out of its range (or of the wrong type) gives its default too, and a
// Reader logs that once per value seen, so a bad file costs one line, not one a frame.
// Whole numbers unless said: percentages are whole percent.
//
//   MusicVolume, EffectsVolume   0..100 (100)   scale the music and the other sounds while on
//   Graphics                     0 Auto, 1 Low, 2 Medium, 3 High (0)
//   TiltSteering                 0 off, 1 on (0)
//   TiltSensitivity              50..200 (100)  % of the standard response
//   TiltDeadZone                 0..15 (3)      degrees of tilt that still steer straight
//   TiltCentre                   real, -60..60 (0)  degrees of tilt taken as straight ahead
//   LeftHanded                   0 off, 1 on (0): pedals on the left, steering on the right
//   ControlSize                  75..150 (100)  % size of the on-screen driving controls
//   AutoAccelerate               0 off, 1 on (0)
//   Vibration                    0 off, 1 on (1)
//   CameraDistance               0 near, 1 normal, 2 far (1)
#pragma once

#include <array>
#include <string_view>

namespace settings_keys {
inline constexpr std::string_view MusicVolume = "MusicVolume";
inline constexpr std::string_view EffectsVolume = "EffectsVolume";
inline constexpr std::string_view Graphics = "Graphics";
inline constexpr std::string_view TiltSteering = "TiltSteering";
inline constexpr std::string_view TiltSensitivity = "TiltSensitivity";
inline constexpr std::string_view TiltDeadZone = "TiltDeadZone";
inline constexpr std::string_view TiltCentre = "TiltCentre";
inline constexpr std::string_view LeftHanded = "LeftHanded";
inline constexpr std::string_view ControlSize = "ControlSize";
inline constexpr std::string_view AutoAccelerate = "AutoAccelerate";
inline constexpr std::string_view Vibration = "Vibration";
inline constexpr std::string_view CameraDistance = "CameraDistance";
}  // namespace settings_keys

struct GameSettings {
    enum Graphics { Auto = 0, Low = 1, Medium = 2, High = 3 };
    enum Camera { Near = 0, Normal = 1, Far = 2 };

    int musicVolume = 100;
    int effectsVolume = 100;
    int graphics = Auto;
    bool tilt = false;
    int tiltSensitivity = 100;
    int tiltDeadZone = 3;
    float tiltCentre = 0;
    bool leftHanded = false;
    int controlSize = 100;
    bool autoAccelerate = false;
    bool vibration = true;
    int camera = Normal;

    // Reads the store, logging each bad value once.
    class Reader {
      public:
        GameSettings read();

      private:
        int whole(std::string_view key, int lo, int hi, int def, int slot);
        float real(std::string_view key, float lo, float hi, float def, int slot);
        // The last bad value logged for each key (so that it is logged once).
        std::array<bool, 12> warned_{};
        std::array<double, 12> warnedValue_{};
    };

    // The steering (-1..1, + right) for a tilt of `roll` degrees (+ = the screen's right edge
    // lower): straight within the dead zone around the centre, full lock at 30 degrees past
    // the centre at 100 % sensitivity (15 at 200 %, 60 at 50 %), in proportion between.
    static float tiltSteering(float roll, float centre, float deadZone, int sensitivityPercent);
    // The camera setting as a distance factor.
    static float cameraFactor(int camera);
    static const char* graphicsName(int graphics);
};
