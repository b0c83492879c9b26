#include "platform/core/mathf.h"

#include "platform/core/float_math.h"

namespace engine::math {

namespace {

constexpr Vec3 kRight(1.f, 0.f, 0.f);
constexpr Vec3 kUp(0.f, 1.f, 0.f);
constexpr Vec3 kForward(0.f, 0.f, 1.f);

// Degrees into [0, 360), rounded to float; the rounding of a tiny negative angle would
// otherwise read 360, and +0 replaces -0 so read-backs compare and print cleanly.
double wrapDegrees(double deg) {
    const double r = deg - std::floor(deg / 360) * 360;
    return r < 0 ? 0 : r;
}
float roundWrapped(double r) {
    const float f = static_cast<float>(r);
    return f >= 360.f ? 0.f : f + 0.f;
}
float wrap360(double deg) {
    return roundWrapped(wrapDegrees(deg));
}

constexpr double kToDeg = 180 / 3.14159265358979323846;

// wrap360(radians * kToDeg) for a quick arc value, the same float as from the reference's:
// false when that cannot be sure. The reference's angle is within kQuickError of the quick
// one (relative), so within 2^-39 after the scaling; both have the same sign (and so the same
// wrap), and after adding 360 they are within that plus two roundings of 2^-45.
bool wrapQuick(QuickValue radians, float& out) {
    const double deg = radians.value * kToDeg;
    if (radians.exact) {
        out = wrap360(deg);
        return true;
    }
    // Arc values are within ±180°: wrapDegrees is deg itself, or deg + 360 for a negative deg.
    if (!(std::fabs(deg) > 0x1p-900) || !(std::fabs(deg) < 270)) return false;
    const double r = deg > 0 ? deg : deg + 360;
    const double e = std::fabs(deg) * 0x1p-39 + 0x1p-43;
    if (static_cast<float>(r - e) != static_cast<float>(r + e)) return false;
    out = roundWrapped(r);
    return true;
}

}  // namespace

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * clamp01(t);
}
Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {lerpUnclamped(a.r, b.r, t), lerpUnclamped(a.g, b.g, t), lerpUnclamped(a.b, b.b, t),
            lerpUnclamped(a.a, b.a, t)};
}

float magnitude(Vec3 v) {
    return std::sqrt(glm::dot(v, v));
}

Vec3 normalize(Vec3 v) {
    const float d = glm::dot(v, v);
    if (d == 1.f) return v;  // the square root is 1 and v / 1 is v
    const float m = std::sqrt(d);
    return m > 1e-5f ? v / m : Vec3(0.f);
}

Vec3 moveTowards(Vec3 c, Vec3 t, float d) {
    Vec3 diff = t - c;
    float dist = magnitude(diff);
    if (dist == 0.f || (d >= 0.f && dist <= d)) return t;
    return c + diff / dist * d;
}

float angle(Vec3 a, Vec3 b) {
    float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (den < 1e-15f) return 0.f;
    return math::acos(clamp(glm::dot(a, b) / den, -1.f, 1.f)) * kRad2Deg;
}

float signedAngle(Vec3 a, Vec3 b, Vec3 axis) {
    float s = glm::dot(axis, glm::cross(a, b)) >= 0.f ? 1.f : -1.f;
    return angle(a, b) * s;
}

namespace {

// glm::angleAxis with our sine and cosine; n has unit length.
Quat turnAbout(float rad, Vec3 n) {
    float s, c;
    math::sincos(rad * 0.5f, s, c);
    return Quat(c, n * s);
}

}  // namespace

Quat axisAngle(float deg, Vec3 axis) {
    Vec3 n = normalize(axis);
    if (n == Vec3(0.f)) return kIdentity;
    return turnAbout(deg * kDeg2Rad, n);
}

Quat quatFromEuler(Vec3 deg) {
    return turnAbout(deg.y * kDeg2Rad, kUp) * turnAbout(deg.x * kDeg2Rad, kRight) *
           turnAbout(deg.z * kDeg2Rad, kForward);
}

Vec3 eulerFromQuat(Quat q) {
    return eulerFromQuatParts(q, 7);
}

Vec3 eulerFromQuatParts(Quat q, unsigned parts) {
    // In double precision from the quaternion itself, rounded once: a rotation made from whole
    // degrees reads back as them (a float matrix would read 90 as 90.00001).
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double n = w * w + x * x + y * y + z * z;
    if (!(n > 0)) return Vec3(0.f);
    const double s = 2 / n;
    const double r00 = 1 - s * (y * y + z * z), r02 = s * (x * z + w * y),
                 r10 = s * (x * y + w * z);
    const double r11 = 1 - s * (x * x + z * z), r12 = s * (y * z - w * x),
                 r20 = s * (x * z - w * y);
    const double r22 = 1 - s * (x * x + y * y);
    // Quick arc tangents where they round to the reference's angle, the reference elsewhere.
    Vec3 out(0.f);
    // Within about 0.1° of a pole y and z turn about the same axis; keep it all in y.
    const bool wantX = parts & 1, wantY = parts & 2, wantZ = parts & 4;
    if (std::fabs(r12) > 0.999999) {
        out.x = wrap360(r12 < 0 ? 90 : -90);
        if (wantY && !wrapQuick(atan2DoubleQuick(-r20, r00), out.y))
            out.y = wrap360(atan2Double(-r20, r00) * kToDeg);
        out.z = wrap360(0);
    } else {
        if (wantX && !wrapQuick(asinDoubleQuick(-r12), out.x))
            out.x = wrap360(asinDouble(-r12) * kToDeg);
        if (wantY && !wrapQuick(atan2DoubleQuick(r02, r22), out.y))
            out.y = wrap360(atan2Double(r02, r22) * kToDeg);
        if (wantZ && !wrapQuick(atan2DoubleQuick(r10, r11), out.z))
            out.z = wrap360(atan2Double(r10, r11) * kToDeg);
    }
    return out;
}

Quat fromToRotation(Vec3 a, Vec3 b) {
    Vec3 na = normalize(a), nb = normalize(b);
    if (na == Vec3(0.f) || nb == Vec3(0.f)) return kIdentity;
    float d = glm::dot(na, nb);
    if (d >= 1.f - 1e-6f) return kIdentity;
    if (d <= -1.f + 1e-6f) {
        // Half a turn about any axis square to a.
        Vec3 axis = glm::cross(kRight, na);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, na);
        axis = glm::normalize(axis);
        return Quat(0.f, axis.x, axis.y, axis.z);
    }
    Vec3 c = glm::cross(na, nb);
    return glm::normalize(Quat(1.f + d, c.x, c.y, c.z));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 z = normalize(forward);
    if (z == Vec3(0.f)) return kIdentity;
    Vec3 x = glm::cross(up, z);
    float xm = magnitude(x);
    if (xm < 1e-5f) return fromToRotation(kForward, z);
    x /= xm;
    Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(Mat3(x, y, z)));
}

Vec3 rotateVector(Quat q, Vec3 v) {
    return q * v;
}

Quat inverse(Quat q) {
    return glm::inverse(q);
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = glm::dot(a, b);
    if (d < 0.f) {
        b = -b;
        d = -d;
    }
    if (d > 0.9995f) return glm::normalize(a + (b - a) * t);
    float theta0 = math::acos(d);
    float s0 = math::sin(theta0);
    float wa = math::sin(theta0 * (1.f - t)) / s0;
    float wb = math::sin(theta0 * t) / s0;
    return glm::normalize(a * wa + b * wb);
}

}  // namespace engine::math
