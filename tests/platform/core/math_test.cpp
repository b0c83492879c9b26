/*
 * Checks the scalar, vector and rotation helpers against small tables of values worked out by
 * hand, with angles in degrees. Rotations are compared by what they do to a vector, by their Euler
 * angles, or as quaternions with the sign ignored. The Euler read-back is also held bit for bit to
 * a second evaluation written out in doubles, over a grid, random quaternions and angles close to
 * the poles. The tests share the two comparison helpers but no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <random>

#include "platform/core/float_math.h"
#include "platform/core/mathf.h"

namespace engine::math {
namespace {

// The tolerance is absolute and applies to each component. Tests that read angles back in degrees
// pass a larger one, since the rounding of a quaternion grows when it is scaled to degrees.
void expectVec(Vec3 got, Vec3 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Same rotation (q and −q are the same turn).
void expectSameRotation(Quat a, Quat b) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, so a tolerance of 1e-5 stands for a turn of about half a degree.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.f, 1e-5f)
        << "a=(" << a.w << "," << a.x << "," << a.y << "," << a.z << ") b=(" << b.w << "," << b.x
        << "," << b.y << "," << b.z << ")";
}

// A half turn comes out as +180 from either side, 10 to 190 and 190 to 10 alike, so -180 is not in
// the range. Past it the sign flips: 0 to 181 is 181 - 360 = -179. Whole turns drop out, as with
// -720 to 45.
TEST(MathScalar, DeltaAngleIsShortestSignedInHalfOpenRange) {
    struct Case {
        float c, t, want;
    };
    for (Case k : {Case{350, 10, 20},
                   {10, 350, -20},
                   {10, 190, 180},
                   {190, 10, 180},
                   {0, -180, 180},
                   {0, 540, 180},
                   {0, 181, -179},
                   {-720, 45, 45}}) {
        EXPECT_FLOAT_EQ(deltaAngle(k.c, k.t), k.want) << k.c << " -> " << k.t;
    }
}

// The result is the start plus a clamped share of the shortest difference and is not wrapped
// afterwards: 350 to 10 is a difference of 20, so halfway is 360 and not 0.
TEST(MathScalar, AngleInterpolationTurnsTheShortWayWithoutWrapping) {
    struct Case {
        float a, b, t, want;
    };
    for (Case k : {Case{350, 10, 0.5f, 360},
                   {10, 350, 0.5f, 0},
                   {0, 90, 2, 90},
                   {0, 90, -1, 0},
                   {170, -170, 0.5f, 180}}) {
        EXPECT_FLOAT_EQ(lerpAngle(k.a, k.b, k.t), k.want) << k.a << " " << k.b << " " << k.t;
    }
    EXPECT_FLOAT_EQ(moveTowardsAngle(350, 10, 5), 355);
    // The step of 30 is more than the 20 left, so the target comes back as it was given, 10 rather
    // than 370.
    EXPECT_FLOAT_EQ(moveTowardsAngle(350, 10, 30), 10);
}

TEST(MathScalar, ClampedInterpolationAndStepping) {
    EXPECT_FLOAT_EQ(lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(lerp(2, 4, 3), 4);
    EXPECT_FLOAT_EQ(lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(lerpUnclamped(2, 4, 2), 6);
    EXPECT_FLOAT_EQ(inverseLerp(2, 4, 3), 0.5f);
    // Equal ends would divide by zero, and the answer is defined as 0.
    EXPECT_FLOAT_EQ(inverseLerp(2, 2, 3), 0);

    EXPECT_FLOAT_EQ(moveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(moveTowards(0, 2, 3), 2);
    EXPECT_FLOAT_EQ(moveTowards(5, -5, 3), 2);

    // The distance is 5, so a step of 2.5 covers half of each component. A step of 7 would
    // overshoot and stops at the target.
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0));
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 7), Vec3(3, 4, 0));
    expectVec(lerp(Vec3(0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3));
    expectVec(lerp(Vec3(0), Vec3(2, 4, 6), 5), Vec3(2, 4, 6));
    EXPECT_EQ(lerp(Color(0, 0, 0, 0), Color(1, 0.5f, 0, 1), 2), Color(1, 0.5f, 0, 1));

    EXPECT_FLOAT_EQ(repeat(-1, 360), 359);
    EXPECT_FLOAT_EQ(repeat(720, 360), 0);
    // -1e-7 wraps to just under 360, closer than the spacing of floats there, and rounds to 360
    // itself. The upper bound is therefore inclusive here.
    EXPECT_LE(repeat(-1e-7f, 360), 360.f);
    EXPECT_FLOAT_EQ(pingPong(3, 2), 1);
}

// Halves go to the even neighbour, so 10.5 gives 10 and 11.5 gives 12. Converting a float outside
// the range of int is undefined in C++, so 3e9 and -3e9 must be clamped and NaN given a value of
// its own, 0, before the cast. The sign of zero counts as positive.
TEST(MathScalar, RoundingHalvesToEvenAndConversionsSaturate) {
    struct Case {
        float x;
        int want;
    };
    for (Case k : {Case{10.5f, 10}, {11.5f, 12}, {-10.5f, -10}, {2.5f, 2}, {0.5f, 0}, {2.6f, 3}}) {
        EXPECT_FLOAT_EQ(roundToEven(k.x), static_cast<float>(k.want)) << k.x;
        EXPECT_EQ(roundToInt(k.x), k.want) << k.x;
    }
    EXPECT_EQ(floorToInt(-0.5f), -1);
    EXPECT_EQ(ceilToInt(-0.5f), 0);
    EXPECT_EQ(roundToInt(3e9f), INT_MAX);
    EXPECT_EQ(floorToInt(-3e9f), INT_MIN);
    EXPECT_EQ(roundToInt(NAN), 0);
    EXPECT_EQ(sign(0.f), 1.f);
    EXPECT_EQ(sign(-2.f), -1.f);
}

// A gap of 0.5 at 1e6 is 5e-7 of the value and passes, while 1e-5 at 1 does not. Near zero a
// relative tolerance shrinks to nothing, so a tiny absolute one takes over: it lets the smallest
// subnormal through but not 1e-40.
TEST(MathScalar, ApproximatelyUsesRelativeToleranceAndDenormalFloor) {
    EXPECT_TRUE(approximately(1.f, 1.f + 1e-7f));
    EXPECT_FALSE(approximately(1.f, 1.00001f));
    EXPECT_TRUE(approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(approximately(0.f, 0.f));
    EXPECT_TRUE(approximately(0.f, 1e-45f));
    EXPECT_FALSE(approximately(0.f, 1e-40f));
}

// A zero vector has no direction, and dividing by its length would give NaN. Very short vectors
// count as zero too: the two of length 1e-9 are perpendicular, yet their angle is 0 and not 90.
TEST(MathVector, UnsignedAngleIsZeroForZeroVectorsNotNaN) {
    const Vec3 f(0, 0, 1);
    struct Case {
        Vec3 a, b;
        float want;
    };
    for (Case k : {
             Case{f, Vec3(0) - f, 180},      // car at rest: v − f = −f
             Case{f, f - f, 0},              // exactly 1 m/s forward: v − f = 0
             Case{f, normalize(-f + f), 0},  // reversing at 1 m/s: unit of (v + f) = 0
             Case{Vec3(1, 0, 0), Vec3(0, 1, 0), 90},
             Case{Vec3(1e-9f, 0, 0), Vec3(0, 1e-9f, 0), 0},
             Case{Vec3(2, 0, 2), Vec3(0, 0, 5), 45},
         }) {
        float got = angle(k.a, k.b);
        EXPECT_FALSE(std::isnan(got));
        EXPECT_NEAR(got, k.want, 1e-3f);
    }
    // A length of 5e-6 is under the cut-off, so the result is the zero vector rather than (1, 0,
    // 0).
    expectVec(normalize(Vec3(5e-6f, 0, 0)), Vec3(0));
    expectVec(normalize(Vec3(0, 3, 4)), Vec3(0, 0.6f, 0.8f));
}

// The axis decides the sign: the same pair of vectors gives 45 about up and -45 about the reversed
// axis.
TEST(MathVector, SignedAngleIsPositiveTurningRight) {
    const Vec3 up(0, 1, 0);
    EXPECT_NEAR(signedAngle(Vec3(0, 0, 1), Vec3(1, 0, 1), up), 45, 1e-4f);
    EXPECT_NEAR(signedAngle(Vec3(0, 0, 1), Vec3(-1, 0, 1), up), -45, 1e-4f);
    EXPECT_NEAR(signedAngle(Vec3(0, 0, 1), Vec3(1, 0, 1), -up), -45, 1e-4f);
}

// The last three cases fix the order z, then x, then y. With (0, 90, 90), z first turns right to
// up and the yaw leaves up alone, giving (0, 1, 0); yaw first would give (0, 0, -1), which z does
// not move.
TEST(MathRotation, FrameConventions) {
    struct Case {
        Vec3 euler, v, want;
    };
    for (Case k : {
             Case{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // +yaw turns forward to the right
             Case{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // +x tilts forward down
             Case{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // +z turns right to up
             Case{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // z applied before y
             Case{{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},  // x applied before y
             Case{{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // z applied before x
         }) {
        expectVec(rotateVector(quatFromEuler(k.euler), k.v), k.want);
    }
    // +a about down in self space is a yaw of −a.
    expectVec(eulerFromQuat(axisAngle(30, Vec3(0, -1, 0))), Vec3(0, 330, 0), 1e-4f);
    // A zero axis gives nothing to turn about, so the result is no turn at all.
    expectSameRotation(axisAngle(45, Vec3(0, 0, 0)), kIdentity);
}

// Angles come back in [0, 360), so -10 reads as 350 and 400 as 40. At the poles many triples
// describe one rotation, and (90, 30, 20) reads back as (90, 10, 0); rebuilding the quaternion
// from the result shows that it is still the same turn.
TEST(MathRotation, EulerReadBackWrapsAndRoundTrips) {
    struct Case {
        Vec3 in, want;
    };
    for (Case k : {
             Case{{10, 20, 30}, {10, 20, 30}},
             Case{{0, -10, 0}, {0, 350, 0}},
             Case{{-30, -45, -60}, {330, 315, 300}},
             Case{{45, 400, 0}, {45, 40, 0}},
             Case{{0, 180, 0}, {0, 180, 0}},
             Case{{89, 10, 20}, {89, 10, 20}},
             // At the poles z folds into y: x = +90 turns by y − z, x = −90 by y + z.
             Case{{90, 30, 20}, {90, 10, 0}},
             Case{{-90, 30, 20}, {270, 50, 0}},
         }) {
        Quat q = quatFromEuler(k.in);
        Vec3 got = eulerFromQuat(q);
        // Near x = 89 the arc sine is steep and magnifies rounding, hence the wider tolerance.
        expectVec(got, k.want, 2e-3f);
        for (float a : {got.x, got.y, got.z}) {
            EXPECT_GE(a, 0.f);
            EXPECT_LT(a, 360.f);
        }
        expectSameRotation(quatFromEuler(got), q);
    }
}

// Euler angles take quick arc tangents where they round alike: the floats must be those of
// the plain evaluation (the double reference, scaled, wrapped and rounded once), for
// rotations made from whole and fractional degrees, near the poles and at random.
TEST(MathRotation, EulerReadBackIsThePlainEvaluationBitForBit) {
    // This has to stay a separate evaluation in doubles that rounds once, at the end of wrap.
    // Calling the float functions here would let an error in them cancel out.
    auto plain = [](Quat q) {
        const double w = q.w, x = q.x, y = q.y, z = q.z;
        const double n = w * w + x * x + y * y + z * z;
        // Written as a negation so that a NaN norm is caught along with zero, before the division
        // by n.
        if (!(n > 0)) return Vec3(0.f);
        // Dividing by the squared length makes the matrix right for quaternions that are not of
        // unit length, which the random ones below are not.
        const double s = 2 / n;
        const double r00 = 1 - s * (y * y + z * z), r02 = s * (x * z + w * y),
                     r10 = s * (x * y + w * z);
        const double r11 = 1 - s * (x * x + z * z), r12 = s * (y * z - w * x),
                     r20 = s * (x * z - w * y);
        const double r22 = 1 - s * (x * x + y * y);
        constexpr double toDeg = 180 / 3.14159265358979323846;
        // A tiny negative angle such as -1e-9 becomes 359.999999999, which rounds to 360 as a
        // float and has to be folded back to 0. Adding 0.f turns -0 into +0, which matters because
        // the bits are compared.
        auto wrap = [](double deg) {
            double r = deg - std::floor(deg / 360) * 360;
            if (r < 0) r = 0;
            const float f = static_cast<float>(r);
            return f >= 360.f ? 0.f : f + 0.f;
        };
        // r12 is minus the sine of x, so this limit is reached within about 0.08 degrees of a
        // pole. There y and z turn about the same line and cannot be told apart, so y takes the
        // whole turn and z is 0.
        if (std::fabs(r12) > 0.999999)
            return Vec3(wrap(r12 < 0 ? 90 : -90), wrap(atan2Double(-r20, r00) * toDeg), wrap(0));
        // Away from the poles, r02 and r22 share the factor cos x, as do r10 and r11, and it
        // cancels in the arc tangents.
        return Vec3(wrap(asinDouble(-r12) * toDeg), wrap(atan2Double(r02, r22) * toDeg),
                    wrap(atan2Double(r10, r11) * toDeg));
    };
    int differ = 0;
    auto check = [&](Quat q) {
        const Vec3 got = eulerFromQuat(q), want = plain(q);
        for (int i = 0; i < 3; ++i)
            if (std::bit_cast<uint32_t>(got[i]) != std::bit_cast<uint32_t>(want[i]) &&
                ++differ < 10)
                ADD_FAILURE() << "axis " << i << " of (" << std::hexfloat << q.w << ", " << q.x
                              << ", " << q.y << ", " << q.z << "): " << got[i] << ", plain "
                              << want[i];
        // Asked for some angles only (an animation track replacing the others), each given
        // one is the full read-back's.
        for (unsigned parts : {1u, 2u, 4u, 5u, 3u, 6u}) {
            // Bit i of parts asks for axis i, so 5 is x and z. Axes not asked for are not
            // compared, as their values are left open.
            const Vec3 some = eulerFromQuatParts(q, parts);
            for (int i = 0; i < 3; ++i)
                if ((parts >> i & 1) &&
                    std::bit_cast<uint32_t>(some[i]) != std::bit_cast<uint32_t>(got[i]) &&
                    ++differ < 10)
                    ADD_FAILURE() << "parts " << parts << " axis " << i << ": " << some[i]
                                  << ", whole " << got[i];
        }
    };
    for (int x = -180; x <= 180; x += 7)
        for (int y = -180; y <= 180; y += 11)
            for (int z = -180; z <= 180; z += 13) {
                // The first rotation has whole degrees, the second fractional ones; scaled by
                // 0.37, x stays within 67 degrees of level, away from the poles.
                check(quatFromEuler(Vec3(x, y, z)));
                check(quatFromEuler(Vec3(x * 0.37f, y * 1.01f, z * 0.013f)));
            }
    // A fixed seed lets a failure be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 200000; ++i) check(Quat(u(rng), u(rng), u(rng), u(rng)));
    // These angles straddle the pole limit: 89.9 is still read the normal way, while 89.95 is
    // already treated as the pole.
    for (float a : {89.9f, 89.95f, 89.999f, 90.f, -89.95f, -90.f})
        for (int y = 0; y < 360; ++y) check(quatFromEuler(Vec3(a, y, y * 0.5f)));
    EXPECT_EQ(differ, 0);
}

// The rotation takes +z to the given direction, whose length does not matter. A zero direction
// gives the identity.
TEST(MathRotation, LookRotationAndFromTo) {
    Quat q = lookRotation(Vec3(1, 0, 0));
    expectVec(rotateVector(q, Vec3(0, 0, 1)), Vec3(1, 0, 0));
    expectVec(rotateVector(q, Vec3(0, 1, 0)), Vec3(0, 1, 0));
    expectVec(eulerFromQuat(lookRotation(Vec3(0, 0, -2))), Vec3(0, 180, 0), 1e-3f);
    // Up is kept in the plane of forward and up: looking down-forward pitches, no roll.
    expectVec(eulerFromQuat(lookRotation(Vec3(0, -1, 1))), Vec3(45, 0, 0), 1e-3f);
    expectSameRotation(lookRotation(Vec3(0)), kIdentity);
    // Straight up, forward is parallel to the up vector and the roll is open, so only where
    // forward ends up is checked.
    expectVec(rotateVector(lookRotation(Vec3(0, 3, 0)), Vec3(0, 0, 1)), Vec3(0, 1, 0));

    // The second target is directly opposite, where the cross product is zero and many axes would
    // do, so the test looks at the rotated vector and not at the quaternion. The last target is
    // not of unit length, hence the normalize.
    for (Vec3 to : {Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 2, 2)}) {
        Vec3 from(0, 0, 1);
        expectVec(rotateVector(fromToRotation(from, to), from), normalize(to));
    }
    expectSameRotation(fromToRotation(Vec3(0), Vec3(1, 0, 0)), kIdentity);

    Quat r = quatFromEuler(Vec3(10, 20, 30));
    expectSameRotation(inverse(r) * r, kIdentity);
}

TEST(MathRotation, SlerpClampsAndTakesTheShortArc) {
    Quat yaw90 = quatFromEuler(Vec3(0, 90, 0));
    expectVec(eulerFromQuat(slerp(kIdentity, yaw90, 0.5f)), Vec3(0, 45, 0), 1e-3f);
    // The negated quaternion is the same turn, but its dot product with the identity is negative.
    // Unless one of the two is flipped, the blend takes the long arc and halfway comes out at 225
    // degrees instead of 45.
    expectVec(eulerFromQuat(slerp(kIdentity, -yaw90, 0.5f)), Vec3(0, 45, 0), 1e-3f);
    expectSameRotation(slerp(kIdentity, yaw90, 2), yaw90);
    expectSameRotation(slerp(kIdentity, yaw90, -1), kIdentity);
    // At 0.01 degrees the dot product rounds to 1 in a float, so weights divided by the sine of
    // the angle would divide by zero. The length check makes sure that the result for such close
    // rotations is still a unit quaternion.
    Quat tiny = quatFromEuler(Vec3(0, 0.01f, 0));
    Quat mid = slerp(kIdentity, tiny, 0.5f);
    EXPECT_NEAR(glm::length(mid), 1.f, 1e-6f);
    expectVec(eulerFromQuat(mid), Vec3(0, 0.005f, 0), 1e-3f);
}

}  // namespace
}  // namespace engine::math
