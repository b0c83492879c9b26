#include "platform/input/device_motion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.f;
}  // namespace

float DeviceMotion::screenRoll(const DeviceOrientation& o) {
    // Gravity (pointing down) in the device's axes, for the page's z-x'-y'' angles.
    const float b = o.beta * kDeg, g = o.gamma * kDeg;
    const float x = std::cos(b) * std::sin(g), y = -std::sin(b);
    // The screen's x axis is the device's turned by the screen angle.
    const float a = static_cast<float>(((o.screenAngle % 360) + 360) % 360) * kDeg;
    const float sx = x * std::cos(a) - y * std::sin(a);
    return std::asin(std::clamp(sx, -1.f, 1.f)) / kDeg;
}

DeviceOrientation DeviceMotion::fromGravity(float x, float y, float z, int screenAngle) {
    DeviceOrientation o;
    o.screenAngle = screenAngle;
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len <= 0) return o;
    x /= len, y /= len, z /= len;
    // Inverse of screenRoll's gravity: x = cos b sin g, y = -sin b, z = -cos b cos g.
    o.beta = std::atan2(-y, -z) / kDeg;
    const float cb = std::cos(o.beta * kDeg);
    o.gamma = std::atan2(x, std::fabs(cb) > 1e-6f ? -z / cb : std::sqrt(std::max(0.f, 1 - x * x))) / kDeg;
    return o;
}

}  // namespace engine
