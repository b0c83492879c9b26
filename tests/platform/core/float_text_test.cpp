// Float text: the portable conversions give the native library's text, character for
// character, and every float reads back bit for bit.
#include "platform/core/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using namespace engine;

namespace {

// Copying the bytes is defined for any bit pattern, where reading the integer through a float
// pointer would break the aliasing rules.
float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Without a precision argument to_chars writes the shortest text that still reads back as the same
// float. It adds no terminator, so the string's end has to come from r.ptr.
std::string nativeShortest(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// A null end turns into a text that to_chars cannot produce, so a failed conversion shows up as a
// mismatch instead of building a string from a null pointer.
std::string portableShortest(float f) {
    char buf[64];
    char* end = portable::shortestFloat(buf, buf + sizeof buf, f);
    return end ? std::string(buf, end) : "<none>";
}

// Every binade (subnormals and the largest included) at 512 mantissas: both ends, powers of
// two (where the neighbours' gaps differ), and a spread in between; both signs.
TEST(FloatText, PortableShortestMatchesTheNativeTextAndReadsBack) {
    int mismatches = 0;
    // Exponent 255 is left out because it holds the infinities and NaNs.
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (uint32_t k = 0; k < 512; ++k) {
            // k = 0 to 7 gives mantissas 0 to 7, and k = 8 to 15 gives 0x7fffff down to 0x7ffff8.
            // The rest are scattered by an odd multiplier, whose product wraps modulo 2^32 before
            // the mask keeps 23 bits.
            const uint32_t mantissa = k < 8    ? k
                                      : k < 16 ? 0x7fffffu - (k - 8)
                                               : (k * 2654435761u) & 0x7fffffu;
            for (uint32_t sign : {0u, 0x80000000u}) {
                const float f = fromBits(sign | (exponent << 23) | mantissa);
                const std::string text = portableShortest(f);
                // The count goes up on each mismatch, but just the first nine are printed; the
                // check after the loops sees the full count.
                if (text != nativeShortest(f) && ++mismatches < 10)
                    ADD_FAILURE() << std::hexfloat << f << ": " << text << " vs "
                                  << nativeShortest(f);
                float back = 0;
                const char* end = nullptr;
                ASSERT_TRUE(portable::readFloat(text.data(), text.data() + text.size(), back, end))
                    << text;
                // Comparing bytes tells -0 from 0, which == would treat as equal.
                EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << text;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatText, ScientificAndReadingMatchTheNativeOnes) {
    for (float f : {0.f, 1.05f, 1.f / 3, 12345.67f, 1e-40f, 3.4028235e38f, -7.5f}) {
        char a[64], b[64];
        char* ea = portable::scientificFloat(a, a + sizeof a, f, 6);
        auto rb = std::to_chars(b, b + sizeof b, f, std::chars_format::scientific, 6);
        EXPECT_EQ(std::string(a, ea), std::string(b, rb.ptr));
    }
    struct Case {
        const char* text;
        bool ok;
        size_t used;
    };
    // The count of characters read is compared only where ok is true. "7e" reads 7 and leaves the
    // e, since no exponent digits follow; "0x10" stops after its first 0.
    const Case cases[] = {{"1.5", true, 3},  {"-0.25e2", true, 7}, {"7e", true, 1},
                          {".5", true, 2},   {"+1", false, 0},     {" 1", false, 0},
                          {"0x10", true, 1}, {"1e99", false, 4},   {"abc", false, 0},
                          {"inf", true, 3},  {"1.5x", true, 3},    {"-", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* last = c.text + std::strlen(c.text);
        float p = 0, n = 0;
        const char* pe = nullptr;
        const bool pok = portable::readFloat(c.text, last, p, pe);
        auto nr = std::from_chars(c.text, last, n);
        EXPECT_EQ(pok, c.ok);
        EXPECT_EQ(nr.ec == std::errc(), c.ok);
        if (c.ok) {
            EXPECT_EQ(static_cast<size_t>(pe - c.text), c.used);
            EXPECT_EQ(nr.ptr, pe);
            EXPECT_EQ(p, n);
        }
    }
}

}  // namespace
