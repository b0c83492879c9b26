// Float transcendental functions that give the same bits on every platform.
//
// The C libraries of the desktop and the browser round float sines, arc tangents and powers
// differently in the last bit (and the desktop's library picks its code by what the CPU
// offers), and a car sliding for a lap turns one such bit into another lap. Everything the
// game simulates therefore uses these: each is evaluated in double precision with additions,
// multiplications, divisions and square roots only (IEEE-exact on every target, no fused
// multiply-add), then rounded to float once, so the results are the same everywhere and
// nearly always the correctly rounded float (within one unit in the last place always).
//
// Arguments and results are in radians. The special values follow the C library's rules
// (NaN in, NaN out; sin(±inf) is NaN; atan2 and pow with zeros, infinities and signs as C99
// says). errno is never set.
//
// The physics library calls the C library's float functions itself; float_math.cpp also
// answers its calls (sinf, cosf, sincosf, atan2f, asinf, acosf, powf) with these, in every
// program that links this module.
#pragma once

namespace engine::math {

float sin(float x);
float cos(float x);
// The same bits as sin(x) and cos(x), from one argument reduction.
void sincos(float x, float& s, float& c);
float atan(float x);
float atan2(float y, float x);
float asin(float x);
float acos(float x);
float exp(float x);
float log(float x);
float pow(float x, float y);

// The same evaluation in double precision, for results computed in double and rounded to
// float once (the Euler angles of a rotation): within a few units in the last place of a
// double, the same bits everywhere.
double atan2Double(double y, double x);
double asinDouble(double x);

// The quicker evaluation behind atan, atan2, asin and acos above. A value is either the
// reference's own bits (exact: special values, zeros, and every case without an arc tangent
// to approximate) or within kQuickError of it, relative. A caller that rounds such a value
// to float keeps the reference's bits only where every value that near rounds alike, and
// asks the reference otherwise (one call in tens of thousands).
struct QuickValue {
    double value;
    bool exact;
};
inline constexpr double kQuickError = 0x1p-40;
QuickValue atan2DoubleQuick(double y, double x);
QuickValue asinDoubleQuick(double x);

// The plain evaluation: what the functions above return, for every argument, by
// construction (they take quicker paths only where the result is provably the same).
namespace reference {
float atan(float x);
float atan2(float y, float x);
float asin(float x);
float acos(float x);
}  // namespace reference

}  // namespace engine::math
