// DeviceMotion: the device's orientation sensor, one per engine (a service).
//
// A backend (the page's orientation events, a desktop accelerometer) marks the sensor
// available and writes each reading: beta and gamma in degrees as the page's orientation
// events give them (beta: front-back tilt about the device's x axis, -180..180; gamma:
// left-right tilt about its y axis, -90..90), and the screen's angle (0, 90, 180 or 270
// degrees, how far the picture is turned from the device's natural portrait).
// screenRoll() turns a reading into what a driver holding the screen like a wheel means:
// how far the screen's horizontal axis dips from level, + when its right edge is lower,
// whatever way round the device is held (either landscape, portrait, upside down).
#pragma once

namespace engine {

struct DeviceOrientation {
    float beta = 0;
    float gamma = 0;
    int screenAngle = 0;
};

class DeviceMotion {
  public:
    bool available() const { return available_; }
    void setAvailable(bool on) { available_ = on; }
    void setOrientation(const DeviceOrientation& o) {
        reading_ = o;
        hasReading_ = true;
    }
    bool hasReading() const { return hasReading_; }
    const DeviceOrientation& orientation() const { return reading_; }
    // Degrees, -90..90: + = the screen's right edge lower than its left.
    static float screenRoll(const DeviceOrientation& o);
    // From a gravity vector in the device's own axes (x right, y up the natural portrait,
    // z out of the screen), the way a desktop accelerometer reports it.
    static DeviceOrientation fromGravity(float x, float y, float z, int screenAngle);

  private:
    bool available_ = false;
    bool hasReading_ = false;
    DeviceOrientation reading_;
};

}  // namespace engine
