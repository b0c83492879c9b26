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
    // Inverse of screenRoll's gravity: x = cos b sin g, y = -sin b, z = -cos b cos g, with g
    // in -90..90 (so cos g >= 0): tan g = x / -z, then cos b from whichever of x, z is larger.
    const float g = std::fabs(z) > 1e-6f ? std::atan(x / -z) : (x >= 0 ? kPi / 2 : -kPi / 2);
    const float cg = std::cos(g), sg = std::sin(g);
    const float cb = cg > std::fabs(sg) ? -z / cg : x / sg;
    o.gamma = g / kDeg;
    o.beta = std::atan2(-y, cb) / kDeg;
    return o;
}

}  // namespace engine
