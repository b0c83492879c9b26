#include "platform/core/float_math.h"

#include <btBulletDynamicsCommon.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

extern "C" {
float sinf(float) noexcept;
float cosf(float) noexcept;
void sincosf(float, float*, float*) noexcept;
float atan2f(float, float) noexcept;
float asinf(float) noexcept;
float acosf(float) noexcept;
float powf(float, float) noexcept;
}

namespace engine::math {
namespace {

uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
float fromBits(uint32_t u) {
    return std::bit_cast<float>(u);
}
// Distance in units in the last place; NaN only matches NaN.
int64_t ulps(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT32_MAX;
    auto ordered = [](float f) {
        const int64_t u = bits(f);
        return u & 0x80000000 ? -(u & 0x7fffffff) : u;
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Every function against the double-precision C library rounded once to float, over float
// bit patterns spread across every exponent (huge sine arguments, subnormals, both signs):
// never a unit in the last place apart, and nearly always the same float.
TEST(FloatMath, CloseToTheDoubleLibraryOverTheWholeRange) {
    struct Fn {
        const char* name;
        float (*ours)(float, float);
        double (*ref)(double, double);
    };
    const Fn fns[] = {
        {"sin", [](float x, float) { return sin(x); },
         [](double x, double) { return std::sin(x); }},
        {"cos", [](float x, float) { return cos(x); },
         [](double x, double) { return std::cos(x); }},
        {"atan", [](float x, float) { return atan(x); },
         [](double x, double) { return std::atan(x); }},
        {"asin", [](float x, float) { return asin(x); },
         [](double x, double) { return std::asin(x); }},
        {"acos", [](float x, float) { return acos(x); },
         [](double x, double) { return std::acos(x); }},
        {"exp", [](float x, float) { return exp(x); },
         [](double x, double) { return std::exp(x); }},
        {"log", [](float x, float) { return log(x); },
         [](double x, double) { return std::log(x); }},
        {"atan2", [](float y, float x) { return atan2(y, x); },
         [](double y, double x) { return std::atan2(y, x); }},
        {"pow", [](float x, float y) { return pow(x, y); },
         [](double x, double y) { return std::pow(x, y); }},
    };
    for (const Fn& f : fns) {
        int64_t worst = 0, differ = 0, n = 0;
        for (uint64_t u = 0; u < (1ull << 32); u += 65521, ++n) {
            const float x = fromBits(static_cast<uint32_t>(u));
            float y = fromBits(static_cast<uint32_t>(u * 2654435761u));
            if (f.name == std::string("pow")) {
                // Exponents that keep most results finite: |y| in [1/32, 32), whole every other
                // time.
                y = fromBits((bits(y) & 0x807fffffu) | (static_cast<uint32_t>(122 + u % 10) << 23));
                if (u & 1) y = std::nearbyint(y);
            }
            const float want = static_cast<float>(f.ref(x, y));
            const int64_t d = ulps(f.ours(x, y), want);
            if (d > worst) {
                worst = d;
                ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ", " << y
                              << ") = " << f.ours(x, y) << ", want " << want;
            }
            differ += d != 0;
        }
        EXPECT_LE(worst, 1) << f.name;
        EXPECT_LT(differ, n / 10000 + 1)
            << f.name << ": " << differ << " of " << n << " not the nearest float";
    }
}

// The arc functions take a quicker path where it provably rounds alike: over the sweep, over
// dense runs of neighbouring floats (where results sit close to a rounding boundary), and
// at the values whose true result lies nearest a boundary, every float must be the
// reference's. sincos must be sin and cos.
TEST(FloatMath, QuickPathsGiveTheReferenceBits) {
    auto same = [](float a, float b) {
        return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
    };
    int64_t differ = 0;
    auto check = [&](float x, float y) {
        const struct {
            const char* name;
            float got, want;
        } results[] = {
            {"atan", atan(x), reference::atan(x)},
            {"asin", asin(x), reference::asin(x)},
            {"acos", acos(x), reference::acos(x)},
            {"atan2", atan2(y, x), reference::atan2(y, x)},
            {"atan2 swapped", atan2(x, y), reference::atan2(x, y)},
        };
        for (const auto& r : results)
            if (!same(r.got, r.want) && ++differ < 10)
                ADD_FAILURE() << r.name << "(" << std::hexfloat << x << ", " << y << ") = " << r.got
                              << ", reference " << r.want;
        float s, c;
        sincos(x, s, c);
        if ((!same(s, sin(x)) || !same(c, cos(x))) && ++differ < 10)
            ADD_FAILURE() << "sincos " << std::hexfloat << x;
    };
    for (uint64_t u = 0; u < (1ull << 32); u += 65521) {
        check(fromBits(static_cast<uint32_t>(u)), fromBits(static_cast<uint32_t>(u * 2654435761u)));
    }
    // Neighbouring floats, and ratios y / x near the table's steps and near 1.
    for (float start : {1e-3f, 0.03125f, 0.0469f, 0.49f, 0.7071f, 0.999f, 1.f, 1.7f, 31.9f, 1e6f}) {
        float x = start;
        for (int i = 0; i < 20000; ++i, x = std::nextafter(x, 2 * start)) {
            check(x, 1.f);
            check(-x, x * 1.0000001f);
        }
    }
    // atan's hardest case: the true result lies 2^-53 beyond a rounding boundary.
    check(0x1.1ad646p-4f, -0x1.1ad646p-4f);
    EXPECT_EQ(differ, 0);
}

TEST(FloatMath, SpecialValuesFollowTheCLibrary) {
    constexpr float inf = std::numeric_limits<float>::infinity(),
                    nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float pi = 3.14159265f, halfPi = 1.57079633f;
    struct Case {
        const char* what;
        float got, want;
    };
    const Case cases[] = {
        {"sin -0", sin(-0.f), -0.f},
        {"sin inf", sin(inf), nan},
        {"cos nan", cos(nan), nan},
        {"cos -0", cos(-0.f), 1},
        {"asin 1", asin(1), halfPi},
        {"asin >1", asin(1.0000001f), nan},
        {"acos -1", acos(-1), pi},
        {"acos 1", acos(1), 0},
        {"atan -inf", atan(-inf), -halfPi},
        {"atan2 +0,-0", atan2(0.f, -0.f), pi},
        {"atan2 -0,+0", atan2(-0.f, 0.f), -0.f},
        {"atan2 -0,-1", atan2(-0.f, -1), -pi},
        {"atan2 1,0", atan2(1, 0), halfPi},
        {"atan2 inf,-inf", atan2(inf, -inf), 3 * pi / 4},
        {"atan2 -1,inf", atan2(-1, inf), -0.f},
        {"exp -inf", exp(-inf), 0},
        {"exp 89", exp(89), inf},
        {"exp 0", exp(0), 1},
        {"log 0", log(0), -inf},
        {"log -1", log(-1), nan},
        {"log 1", log(1), 0},
        {"pow nan,0", pow(nan, 0), 1},
        {"pow 1,nan", pow(1, nan), 1},
        {"pow -8,1/3", pow(-8, 1.f / 3), nan},
        {"pow -2,3", pow(-2, 3), -8},
        {"pow -2,-2", pow(-2, -2), 0.25f},
        {"pow -0,-3", pow(-0.f, -3), -inf},
        {"pow -0,3", pow(-0.f, 3), -0.f},
        {"pow +0,-0.5", pow(0.f, -0.5f), inf},
        {"pow -1,inf", pow(-1, inf), 1},
        {"pow 0.5,-inf", pow(0.5f, -inf), inf},
        {"pow 2,-inf", pow(2, -inf), 0},
        {"pow -inf,-3", pow(-inf, -3), -0.f},
        {"pow -inf,2", pow(-inf, 2), inf},
        {"pow 2,128", pow(2, 128), inf},
        {"pow 2,-149", pow(2, -149), 1.4e-45f},
        {"pow 2,10", pow(2, 10), 1024},
        {"pow 10,-2", pow(10, -2), 0.01f},
    };
    for (const Case& c : cases) {
        // Bit for bit: signs of zero count, and every NaN is the one quiet NaN.
        EXPECT_EQ(bits(c.got), std::isnan(c.want) ? bits(nan) : bits(c.want))
            << c.what << ": " << std::hexfloat << c.got << ", want " << c.want;
    }
    float s, c;
    for (float x : {0.3f, -2.5f, 1e5f, 3e38f}) {
        sincos(x, s, c);
        EXPECT_EQ(bits(s), bits(sin(x))) << x;
        EXPECT_EQ(bits(c), bits(cos(x))) << x;
    }
}

// The physics library is a shared library here, compiled against the C library's float
// functions: the program's own definitions must be what it binds to, else the desktop and
// the browser build simulate different cars.
TEST(FloatMath, ThePhysicsLibraryGetsOurFunctions) {
    const struct {
        const char* name;
        void* ours;
    } hooks[] = {{"sinf", reinterpret_cast<void*>(&::sinf)},
                 {"cosf", reinterpret_cast<void*>(&::cosf)},
                 {"sincosf", reinterpret_cast<void*>(&::sincosf)},
                 {"atan2f", reinterpret_cast<void*>(&::atan2f)},
                 {"asinf", reinterpret_cast<void*>(&::asinf)},
                 {"acosf", reinterpret_cast<void*>(&::acosf)},
                 {"powf", reinterpret_cast<void*>(&::powf)}};
    for (const auto& h : hooks) EXPECT_EQ(dlsym(RTLD_DEFAULT, h.name), h.ours) << h.name;

    // And through the library's own code: a body turning by 2x in a 1 s step integrates its
    // rotation with sin(x) and cos(x), at an angle this machine's C library rounds the other
    // way; the same integration compiled here (the library's header) must agree bit for bit.
    const float x = 0x1.b94114p-3f;
    btRigidBody body(1, nullptr, nullptr);
    body.setAngularVelocity(btVector3(2 * x, 0, 0));
    btTransform inLibrary, here;
    body.predictIntegratedTransform(1, inLibrary);
    btTransformUtil::integrateTransform(body.getWorldTransform(), body.getLinearVelocity(),
                                        body.getAngularVelocity(), 1, here);
    const btQuaternion a = inLibrary.getRotation(), b = here.getRotation();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(a[i]), bits(b[i])) << i;
}

}  // namespace
}  // namespace engine::math
