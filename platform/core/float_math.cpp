#include "platform/core/float_math.h"

#include <cstdint>
#include <cstring>
#include <limits>

// Everything below is plain double arithmetic, built with -ffp-contract=off (no fused
// multiply-adds), so every compiler and target computes the same bits. A NaN result is always
// the one quiet NaN: targets differ in which payload and sign an operation on NaNs gives.

namespace engine::math {

namespace {

constexpr double kPiD = 0x1.921fb54442d18p+1;
constexpr double kHalfPiD = 0x1.921fb54442d18p+0;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts: the first two have 29 significant bits, so n * part is exact for
// |n| < 2^24 (Cody and Waite's reduction).
constexpr double kPio2A = 0x1.921fb54p+0;
constexpr double kPio2B = 0x1.10b4611p-30;
constexpr double kPio2C = 0x1.4c4c6628b80dcp-59;
// 2/pi in binary, 32 bits a word, from the first bit after the point (enough for the
// largest float: 104 + 96 bits).
constexpr uint32_t kTwoOverPiBits[8] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                        0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561};
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLn2Hi = 0x1.62e42feep-1;  // 32 bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;

// memcpy, not std::bit_cast: the browser build's standard library has none.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}
double fromBits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
bool isNan(float f) {
    return (bitsOf(f) & 0x7fffffffu) > 0x7f800000u;
}
bool isInf(float f) {
    return (bitsOf(f) & 0x7fffffffu) == 0x7f800000u;
}
float absf(float f) {
    return f < 0 ? -f : (f == 0 ? 0.f : f);
}
double absd(double d) {
    return d < 0 ? -d : d;
}
double copySign(double mag, float sign) {
    return (bitsOf(sign) >> 31) ? -absd(mag) : absd(mag);
}

// 2^k for the exponents a double holds in normal form.
double pow2(int k) {
    return fromBits(static_cast<uint64_t>(k + 1023) << 52);
}
// d * 2^k for any k (two steps keep the intermediate normal; the last may round a subnormal).
double scale(double d, int k) {
    while (k > 1000) {
        d *= pow2(1000);
        k -= 1000;
    }
    while (k < -1000) {
        d *= pow2(-1000);
        k += 1000;
    }
    return d * pow2(k);
}
// Nearest integer, halves to even; |d| < 2^51.
double roundHalfEven(double d) {
    constexpr double kShift = 0x1.8p52;
    return d >= 0 ? (d + kShift) - kShift : (d - kShift) + kShift;
}
// The square root is correctly rounded on every IEEE target (one instruction on both).
double sqrtD(double d) {
    return __builtin_sqrt(d);
}

// sin and cos of r, |r| <= pi/4 (a little beyond is fine): Taylor series to r^17 and r^16,
// far below double rounding there.
double sinPoly(double r) {
    const double z = r * r;
    constexpr double c3 = -1.0 / 6, c5 = 1.0 / 120, c7 = -1.0 / 5040, c9 = 1.0 / 362880,
                     c11 = -1.0 / 39916800, c13 = 1.0 / 6227020800, c15 = -1.0 / 1307674368000,
                     c17 = 1.0 / 355687428096000;
    return r +
           r * z *
               (c3 + z * (c5 + z * (c7 + z * (c9 + z * (c11 + z * (c13 + z * (c15 + z * c17)))))));
}
double cosPoly(double r) {
    const double z = r * r;
    constexpr double c2 = -1.0 / 2, c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320,
                     c10 = -1.0 / 3628800, c12 = 1.0 / 479001600, c14 = -1.0 / 87178291200,
                     c16 = 1.0 / 20922789888000;
    return 1 +
           z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * c16)))))));
}

// x = q * pi/2 + r, |r| <= about pi/4, for finite x. Returns q mod 4.
int reduce(float x, double& r) {
    const float ax = absf(x);
    if (ax <= 0x1.921fb6p-1f) {  // within pi/4: nothing to take off
        r = x;
        return 0;
    }
    if (ax < 0x1p24f) {
        const double n = roundHalfEven(static_cast<double>(x) * kTwoOverPi);
        r = ((static_cast<double>(x) - n * kPio2A) - n * kPio2B) - n * kPio2C;
        return static_cast<int>(static_cast<int64_t>(n) & 3);
    }
    // Large: x = m * 2^e with a 24-bit m and e >= 1, and x * 2/pi mod 4 comes from m times a
    // 96-bit window of 2/pi's bits (Payne and Hanek); the bits before the window add
    // multiples of 4.
    const uint32_t bits = bitsOf(ax);
    const int e = static_cast<int>(bits >> 23) - 150;
    const uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    const int start = e - 1 > 1 ? e - 1 : 1;  // first bit of 2/pi used (1 = first after the point)
    const int fractionBits = start + 95 - e;  // of the product m * window
    const int word = (start - 1) / 32, shift = (start - 1) % 32;
    unsigned __int128 t = 0;
    for (int i = 0; i < 4; ++i) t = (t << 32) | kTwoOverPiBits[word + i];
    const unsigned __int128 window = (t << shift) >> 32;
    const unsigned __int128 product = window * m;
    int q = static_cast<int>((product >> fractionBits) & 3);
    const unsigned __int128 one = static_cast<unsigned __int128>(1) << fractionBits;
    unsigned __int128 frac = product & (one - 1);
    bool negative = false;
    if (frac >= (one >> 1)) {  // past the half: the next quadrant, from below
        ++q;
        frac = one - frac;
        negative = true;
    }
    const double f = static_cast<double>(static_cast<uint64_t>(frac >> 64)) * 0x1p64 +
                     static_cast<double>(static_cast<uint64_t>(frac));
    r = scale(f, -fractionBits) * kHalfPiD;
    if (negative) r = -r;
    if (x < 0) {
        r = -r;
        q = -q;
    }
    return q & 3;
}

// atan(t) for 0 <= t <= 1: two half-angle steps bring t within tan(pi/16), where the series
// to t^23 is far below double rounding. The reference every quicker path must agree with.
double atanSmall(double t) {
    t = t / (1 + sqrtD(1 + t * t));
    t = t / (1 + sqrtD(1 + t * t));
    constexpr double c[12] = {1.0,      -1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11,
                              1.0 / 13, -1.0 / 15, 1.0 / 17, -1.0 / 19, 1.0 / 21, -1.0 / 23};
    const double z = t * t;
    double p = c[11];
    for (int k = 10; k >= 0; --k) p = c[k] + z * p;
    return 4 * t * p;
}
// atan(a / b) for a, b >= 0, not both 0.
double atanRatio(double a, double b) {
    if (a <= b) return atanSmall(a / b);
    return kHalfPiD - atanSmall(b / a);
}

// atan(k/32), k = 0..32, each the nearest double.
constexpr double kAtanOf32nds[33] = {0.0,
                                     0x1.ffd55bba97625p-6,
                                     0x1.ff55bb72cfdeap-5,
                                     0x1.7ee182602f10fp-4,
                                     0x1.fd5ba9aac2f6ep-4,
                                     0x1.3d6eee8c6626cp-3,
                                     0x1.7b97b4bce5b02p-3,
                                     0x1.b90d7529260a2p-3,
                                     0x1.f5b75f92c80ddp-3,
                                     0x1.18bf5a30bf178p-2,
                                     0x1.362773707ebccp-2,
                                     0x1.530ad9951cd4ap-2,
                                     0x1.6f61941e4def1p-2,
                                     0x1.8b24d394a1b25p-2,
                                     0x1.a64eec3cc23fdp-2,
                                     0x1.c0db4c94ec9f0p-2,
                                     0x1.dac670561bb4fp-2,
                                     0x1.f40dd0b541418p-2,
                                     0x1.0657e94db30d0p-1,
                                     0x1.1255d9bfbd2a9p-1,
                                     0x1.1e00babdefeb4p-1,
                                     0x1.2958e59308e31p-1,
                                     0x1.345f01cce37bbp-1,
                                     0x1.3f13fb89e96f4p-1,
                                     0x1.4978fa3269ee1p-1,
                                     0x1.538f57b89061fp-1,
                                     0x1.5d58987169b18p-1,
                                     0x1.66d663923e087p-1,
                                     0x1.700a7c5784634p-1,
                                     0x1.78f6bbd5d315ep-1,
                                     0x1.819d0b7158a4dp-1,
                                     0x1.89ff5ff57f1f8p-1,
                                     0x1.921fb54442d18p-1};

// The quick atan(t), 0 <= t <= 1: atan(t) = atan(c) + atan(u), c the nearest k/32 and
// u = (t - c) / (1 + t c), |u| <= 1/64, with the series to u^7 (the first term left out is
// below 2^-57; the rounding of u, the table and the sum add a few units of 2^-53). Relative
// error under 2^-48, like the reference's; the two differ by far less than kQuickError.
double atanSmallQuick(double t) {
    const int k = static_cast<int>(t * 32 + 0.5);
    double u = t;
    if (k != 0) {
        const double c = k * (1.0 / 32);
        u = (t - c) / (1 + t * c);
    }
    const double z = u * u;
    return kAtanOf32nds[k] + (u + u * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7))));
}
double atanRatioQuick(double a, double b) {
    if (a <= b) return atanSmallQuick(a / b);
    return kHalfPiD - atanSmallQuick(b / a);
}

// True when the quick value v rounds to the same float as the reference would: every value
// within kQuickError of v (relative) rounds to one float. Rounding is monotonic, so checking
// the two ends is enough. Fails about once in 2^15 calls; those take the reference path.
bool sameFloatAsReference(double v) {
    const double e = absd(v) * kQuickError;
    return static_cast<float>(v - e) == static_cast<float>(v + e);
}

// log(m) for m in [sqrt(1/2), sqrt(2)): 2 atanh(s), s = (m-1)/(m+1) within 0.172, the series
// to s^23.
double logNear1(double m) {
    constexpr double c[12] = {1.0,      1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                              1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
    const double s = (m - 1) / (m + 1), z = s * s;
    double p = c[11];
    for (int k = 10; k >= 0; --k) p = c[k] + z * p;
    return 2 * s * p;
}
// Splits a positive finite double into m in [sqrt(1/2), sqrt(2)) and e: v = m * 2^e.
double split(double v, int& e) {
    e = 0;
    if (v < 0x1p-1000) {  // below normal range of the doubles used here (float subnormals are not)
        v *= 0x1p100;
        e = -100;
    }
    const uint64_t u = bitsOf(v);
    e += static_cast<int>((u >> 52) & 0x7ff) - 1022;
    double m = fromBits((u & 0x000fffffffffffffull) | 0x3fe0000000000000ull);  // [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    return m;
}
// e^u for |u| <= 0.35: Taylor to u^14.
double expSmall(double u) {
    constexpr double c[15] = {1.0,
                              1.0,
                              1.0 / 2,
                              1.0 / 6,
                              1.0 / 24,
                              1.0 / 120,
                              1.0 / 720,
                              1.0 / 5040,
                              1.0 / 40320,
                              1.0 / 362880,
                              1.0 / 3628800,
                              1.0 / 39916800,
                              1.0 / 479001600,
                              1.0 / 6227020800,
                              1.0 / 87178291200};
    double p = c[14];
    for (int k = 13; k >= 0; --k) p = c[k] + u * p;
    return p;
}
// 2^w for any double w (overflow gives inf, underflow 0).
double exp2D(double w) {
    if (w > 1100) return std::numeric_limits<double>::infinity();
    if (w < -1200) return 0;
    const double k = roundHalfEven(w);
    return scale(expSmall((w - k) * kLn2), static_cast<int>(k));
}

}  // namespace

float sin(float x) {
    if (isNan(x) || isInf(x)) return kNan;
    if (x == 0) return x;
    double r;
    const int q = reduce(x, r);
    const double v = (q & 1) ? cosPoly(r) : sinPoly(r);
    return static_cast<float>(q & 2 ? -v : v);
}

float cos(float x) {
    if (isNan(x) || isInf(x)) return kNan;
    double r;
    const int q = reduce(x, r);
    const double v = (q & 1) ? sinPoly(r) : cosPoly(r);
    return static_cast<float>((q + 1) & 2 ? -v : v);
}

void sincos(float x, float& s, float& c) {
    if (isNan(x) || isInf(x)) {
        s = c = kNan;
        return;
    }
    if (x == 0) {  // as sin and cos give it: the zero itself, and cos(0) is exactly 1
        s = x;
        c = 1;
        return;
    }
    double r;
    const int q = reduce(x, r);
    const double sr = sinPoly(r), cr = cosPoly(r);
    const double sv = (q & 1) ? cr : sr, cv = (q & 1) ? sr : cr;
    s = static_cast<float>(q & 2 ? -sv : sv);
    c = static_cast<float>((q + 1) & 2 ? -cv : cv);
}

namespace {

// The arc functions in double from float arguments, with either atan(a / b): the reference
// (atanRatio) or the quick one (atanRatioQuick). Only the ratio differs between the two.
using Ratio = double (*)(double, double);

template <Ratio ratio>
double atanValue(float x) {
    if (isInf(x)) return copySign(kHalfPiD, x);
    return copySign(ratio(absd(x), 1), x);
}

template <Ratio ratio>
double atan2Value(float y, float x) {
    const bool left = (bitsOf(x) >> 31) != 0;  // x < 0 or x is -0
    double a;
    if (y == 0)
        a = left ? kPiD : 0;
    else if (isInf(y))
        a = isInf(x) ? (left ? 3 * kPiD / 4 : kPiD / 4) : kHalfPiD;
    else if (isInf(x))
        a = left ? kPiD : 0;
    else if (x == 0)
        a = kHalfPiD;
    else {
        a = ratio(absd(y), absd(x));
        if (left) a = kPiD - a;
    }
    return copySign(a, y);
}

template <Ratio ratio>
double asinValue(float x) {
    const double d = absd(x), c = sqrtD((1 - d) * (1 + d));
    return copySign(ratio(d, c), x);
}

template <Ratio ratio>
double acosValue(float x) {
    const double d = absd(x), c = sqrtD((1 - d) * (1 + d));
    const double a = d == 0 ? kHalfPiD : ratio(c, d);
    return x < 0 ? kPiD - a : a;
}

// The quick value when it is sure to round as the reference does, else the reference.
template <double (*quick)(float), double (*reference)(float)>
float rounded(float x) {
    const double v = quick(x);
    return static_cast<float>(sameFloatAsReference(v) ? v : reference(x));
}
template <double (*quick)(float, float), double (*reference)(float, float)>
float rounded(float y, float x) {
    const double v = quick(y, x);
    return static_cast<float>(sameFloatAsReference(v) ? v : reference(y, x));
}

}  // namespace

float atan(float x) {
    if (isNan(x)) return kNan;
    if (x == 0) return x;
    return rounded<atanValue<atanRatioQuick>, atanValue<atanRatio>>(x);
}

float atan2(float y, float x) {
    if (isNan(x) || isNan(y)) return kNan;
    return rounded<atan2Value<atanRatioQuick>, atan2Value<atanRatio>>(y, x);
}

float asin(float x) {
    if (isNan(x)) return kNan;
    if (absf(x) > 1) return kNan;
    if (x == 0) return x;
    return rounded<asinValue<atanRatioQuick>, asinValue<atanRatio>>(x);
}

float acos(float x) {
    if (isNan(x)) return kNan;
    if (absf(x) > 1) return kNan;
    return rounded<acosValue<atanRatioQuick>, acosValue<atanRatio>>(x);
}

namespace reference {

float atan(float x) {
    if (isNan(x)) return kNan;
    if (x == 0) return x;
    return static_cast<float>(atanValue<atanRatio>(x));
}
float atan2(float y, float x) {
    if (isNan(x) || isNan(y)) return kNan;
    return static_cast<float>(atan2Value<atanRatio>(y, x));
}
float asin(float x) {
    if (isNan(x) || absf(x) > 1) return kNan;
    if (x == 0) return x;
    return static_cast<float>(asinValue<atanRatio>(x));
}
float acos(float x) {
    if (isNan(x) || absf(x) > 1) return kNan;
    return static_cast<float>(acosValue<atanRatio>(x));
}

}  // namespace reference

namespace {

template <Ratio ratio>
double atan2DoubleValue(double y, double x, bool& ratioUsed) {
    ratioUsed = false;
    if (x != x || y != y) return std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const bool left = (bitsOf(x) >> 63) != 0;
    const bool yInf = absd(y) == inf, xInf = absd(x) == inf;
    double a;
    if (y == 0)
        a = left ? kPiD : 0;
    else if (yInf)
        a = xInf ? (left ? 3 * kPiD / 4 : kPiD / 4) : kHalfPiD;
    else if (xInf)
        a = left ? kPiD : 0;
    else if (x == 0)
        a = kHalfPiD;
    else {
        a = ratio(absd(y), absd(x));
        ratioUsed = true;
        if (left) a = kPiD - a;
    }
    return (bitsOf(y) >> 63) ? -a : a;
}

template <Ratio ratio>
double asinDoubleValue(double x, bool& ratioUsed) {
    ratioUsed = false;
    if (x != x || absd(x) > 1) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return x;
    ratioUsed = true;
    const double d = absd(x), a = ratio(d, sqrtD((1 - d) * (1 + d)));
    return x < 0 ? -a : a;
}

}  // namespace

double atan2Double(double y, double x) {
    bool ratioUsed;
    return atan2DoubleValue<atanRatio>(y, x, ratioUsed);
}

double asinDouble(double x) {
    bool ratioUsed;
    return asinDoubleValue<atanRatio>(x, ratioUsed);
}

QuickValue atan2DoubleQuick(double y, double x) {
    bool ratioUsed;
    const double v = atan2DoubleValue<atanRatioQuick>(y, x, ratioUsed);
    return {v, !ratioUsed};
}

QuickValue asinDoubleQuick(double x) {
    bool ratioUsed;
    const double v = asinDoubleValue<atanRatioQuick>(x, ratioUsed);
    return {v, !ratioUsed};
}

float exp(float x) {
    if (isNan(x)) return kNan;
    if (x > 89) return std::numeric_limits<float>::infinity();
    if (x < -104) return 0;
    // x = k ln2 + u, |u| <= ln2/2, with ln2 in two parts so that k * kLn2Hi is exact.
    const double k = roundHalfEven(static_cast<double>(x) * kInvLn2);
    const double u = (static_cast<double>(x) - k * kLn2Hi) - k * kLn2Lo;
    return static_cast<float>(scale(expSmall(u), static_cast<int>(k)));
}

float log(float x) {
    if (isNan(x)) return kNan;
    if (x < 0) return kNan;
    if (x == 0) return -std::numeric_limits<float>::infinity();
    if (isInf(x)) return x;
    int e;
    const double m = split(x, e);
    return static_cast<float>(e * kLn2 + logNear1(m));
}

float pow(float x, float y) {
    if (y == 0 || x == 1) return 1;
    if (isNan(x) || isNan(y)) return kNan;
    const float ay = absf(y);
    const bool integer =
        ay >= 0x1p24f || (!isInf(y) && static_cast<float>(static_cast<int64_t>(ay)) == ay);
    const bool odd = integer && ay < 0x1p24f && (static_cast<int64_t>(ay) & 1);
    const bool negativeX = (bitsOf(x) >> 31) != 0;
    const float sign = negativeX && odd ? -1.f : 1.f;
    const float ax = absf(x);
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (isInf(y)) {
        if (ax == 1) return 1;  // (-1)^±inf
        return (ax < 1) == (y < 0) ? inf : 0.f;
    }
    if (x == 0) return y < 0 ? sign * inf : sign * 0.f;
    if (isInf(x)) return y < 0 ? sign * 0.f : sign * inf;
    if (negativeX && !integer) return kNan;
    int e;
    const double m = split(ax, e);
    const double log2x = e + logNear1(m) * kInvLn2;
    return sign * static_cast<float>(exp2D(static_cast<double>(y) * log2x));
}

}  // namespace engine::math

// The physics library's own calls to the C library's float functions. Defined here, in the
// program, they come before the C library's: the desktop's shared physics library binds to
// them when it is loaded, the browser build links them in place of its library's.
extern "C" {
float sinf(float x) noexcept {
    return engine::math::sin(x);
}
float cosf(float x) noexcept {
    return engine::math::cos(x);
}
void sincosf(float x, float* s, float* c) noexcept {
    engine::math::sincos(x, *s, *c);
}
float atan2f(float y, float x) noexcept {
    return engine::math::atan2(y, x);
}
float asinf(float x) noexcept {
    return engine::math::asin(x);
}
float acosf(float x) noexcept {
    return engine::math::acos(x);
}
float powf(float x, float y) noexcept {
    return engine::math::pow(x, y);
}
}
