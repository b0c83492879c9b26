// Scalar, vector and rotation helpers with the engine's exact float32 rules.
//
// Angles are in degrees everywhere. The frame is x right, y up, z forward (left-handed);
// Euler angles (x, y, z) mean R = Ry(y)·Rx(x)·Rz(z) with the standard rotation matrices,
// so +yaw turns +z towards +x. Every interpolation that takes a t clamps it to [0, 1]
// unless its name says "Unclamped". Nothing here throws or returns NaN for a zero vector:
// zero-length inputs give 0, the zero vector or the identity, as documented per function.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/float_math.h"
#include "platform/core/types.h"

namespace engine::math {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;
inline constexpr float kEpsilon = 1.401298e-45f;  // smallest positive (denormal) float

// ---- scalars ------------------------------------------------------------------------

inline float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float clamp01(float v) {
    return clamp(v, 0.f, 1.f);
}

// +1 for x ≥ 0 (zero included), −1 otherwise.
inline float sign(float x) {
    return x >= 0.f ? 1.f : -1.f;
}

inline float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float inverseLerp(float a, float b, float v) {
    return a != b ? clamp01((v - a) / (b - a)) : 0.f;
}

// Steps c towards t by at most d (a negative d moves away).
inline float moveTowards(float c, float t, float d) {
    return std::fabs(t - c) <= d ? t : c + sign(t - c) * d;
}

// t wrapped into [0, L] (the clamp guards the rounding of t − floor(t/L)·L).
inline float repeat(float t, float L) {
    return clamp(t - std::floor(t / L) * L, 0.f, L);
}
// Goes 0 → L → 0 as t runs through [0, 2L].
inline float pingPong(float t, float L) {
    return L - std::fabs(repeat(t, L * 2.f) - L);
}

// Shortest signed difference from c to t, in (−180, 180].
inline float deltaAngle(float c, float t) {
    float d = repeat(t - c, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
// a + deltaAngle(a, b)·t: turns the short way and does not wrap the result (350→10 at
// 0.5 gives 360).
inline float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}
// Like moveTowards, but the short way round; lands exactly on t once within d of it.
inline float moveTowardsAngle(float c, float t, float d) {
    float delta = deltaAngle(c, t);
    if (-d < delta && delta < d) return t;
    return moveTowards(c, c + delta, d);
}

// |b − a| below a millionth of the larger magnitude (or a few denormal steps near 0).
inline bool approximately(float a, float b) {
    float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, kEpsilon * 8.f);
}

// Nearest whole value, halves to the even neighbour (10.5 → 10, 11.5 → 12).
inline float roundToEven(float x) {
    return std::nearbyint(x);
}

// Real → int32 like the engine converts: saturating, NaN → 0.
inline int toIntSaturated(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.f) return std::numeric_limits<int>::max();
    if (x < -2147483648.f) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}
// Whole-number sums that stop at the 32-bit limits instead of wrapping: money, coins and
// scores come from the save and from scene data, either of which may hold any int.
inline int saturatingAdd(int a, int b) {
    int sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
inline int saturatingSub(int a, int b) {
    int diff;
    if (!__builtin_sub_overflow(a, b, &diff)) return diff;
    return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
inline int floorToInt(float x) {
    return toIntSaturated(std::floor(x));
}
inline int ceilToInt(float x) {
    return toIntSaturated(std::ceil(x));
}
inline int roundToInt(float x) {
    return toIntSaturated(roundToEven(x));
}

// ---- vectors and colours ------------------------------------------------------------

Vec2 lerp(Vec2 a, Vec2 b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);
Color lerp(Color a, Color b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);

float magnitude(Vec3 v);
// v / |v|, or the zero vector when |v| ≤ 1e−5.
Vec3 normalize(Vec3 v);
// Steps c along (t − c) by at most d; lands exactly on t once within d of it.
Vec3 moveTowards(Vec3 c, Vec3 t, float d);

// Unsigned angle between a and b in [0, 180]; 0 if either is (nearly) the zero vector.
float angle(Vec3 a, Vec3 b);
// angle(a, b), negative when cross(a, b) points against axis. From +z to (1,0,1) about
// +y is +45: turning right is positive.
float signedAngle(Vec3 a, Vec3 b, Vec3 axis);

// ---- rotations ----------------------------------------------------------------------

// Rotation by deg about axis (normalised here); the identity for a zero axis.
Quat axisAngle(float deg, Vec3 axis);
// Euler angles in degrees → rotation, R = Ry(y)·Rx(x)·Rz(z).
Quat quatFromEuler(Vec3 deg);
// Rotation → Euler angles in degrees, each in [0, 360). At the poles (x = ±90) z reads 0
// and y carries the whole turn about the vertical.
Vec3 eulerFromQuat(Quat q);
// The same, working out only the angles asked for (bits 1 x, 2 y, 4 z; the others read 0):
// each one it gives is the one eulerFromQuat gives, to the bit.
Vec3 eulerFromQuatParts(Quat q, unsigned parts);
// Rotation whose forward (+z) is `forward` and whose up lies in the plane of forward and
// `up`. Identity for a zero forward; when forward is parallel to up, the shortest turn
// from +z to forward.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0.f, 1.f, 0.f));
// Shortest turn taking direction a to direction b; identity if either is zero.
Quat fromToRotation(Vec3 a, Vec3 b);
Vec3 rotateVector(Quat q, Vec3 v);
Quat inverse(Quat q);
// Spherical interpolation with clamped t along the shorter arc; a normalised linear blend
// when the two are nearly the same rotation.
Quat slerp(Quat a, Quat b, float t);

}  // namespace engine::math
