/*
 * Paints small square RGBA textures in memory, chosen by name. Each branch makes a canvas, runs a
 * function over its texels and hands the buffer over as the result. Patterns come from integer
 * texel positions where they must repeat exactly, and from 0..1 coordinates where they describe
 * shapes. Grain comes from a hash of position and seed, and most soft edges from a distance turned
 * into coverage.
 */
#include "platform/gl/procedural_textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// A small integer hash, so grain patterns are the same on every run.
float hashNoise(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, so overflow is part of the mixing. The low 16 bits
    // then give a value from 0 to 1, both included.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffu) / 65535.f;
}

// A square RGBA buffer that starts opaque white. set() does no bounds check, so coordinates must
// lie in 0..n-1.
struct Canvas {
    int n;
    std::vector<uint8_t> px;
    explicit Canvas(int size) : n(size), px(size_t(size) * size * 4, 255) {}
    void set(int x, int y, float r, float g, float b, float a = 1) {
        uint8_t* p = &px[(size_t(y) * n + x) * 4];
        auto c = [](float v) {
            // Adding 0.5 rounds to the nearest byte: 0.55 gives 140.75, stored as 140.
            return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
        };
        p[0] = c(r);
        p[1] = c(g);
        p[2] = c(b);
        p[3] = c(a);
    }
    template <class F>
    void each(F&& f) {
        // u and v are taken at texel centres, so truncating u * n gives x back, which the shape
        // branches rely on.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) f(x, y, (x + 0.5f) / n, (y + 0.5f) / n);
    }
    // Moves the pixels out, so the canvas must not be drawn on afterwards.
    TexturePixels done() { return {n, std::move(px)}; }
};

// Coverage of a shape edge at distance d (in texels, negative inside) for soft edges.
float cover(float d) {
    // The edge fades over one texel: d = -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
    return std::clamp(0.5f - d, 0.f, 1.f);
}

TexturePixels grain(float r, float g, float b, float amount, int seed) {
    Canvas c(128);
    c.each([&](int x, int y, float, float) {
        // Mixes per-texel noise with noise shared by 4x4 blocks. The factor stays between 1 -
        // amount and 1, so an amount of 0.35 darkens the colour to 0.65 at the lowest.
        const float k =
            1.f - amount +
            amount * (0.6f * hashNoise(x, y, seed) + 0.4f * hashNoise(x / 4, y / 4, seed + 7));
        c.set(x, y, r * k, g * k, b * k);
    });
    return c.done();
}

}  // namespace

std::vector<std::string_view> proceduralTextureNames() {
    return {"checker", "grid",   "road", "street", "asphalt", "grass", "sand",    "stripes",
            "dots",    "circle", "ring", "wheel",  "rounded", "arrow", "gradient"};
}

TexturePixels proceduralTexture(std::string_view raw) {
    std::string name(raw);
    // The cast to unsigned char matters because tolower() is undefined for negative values other
    // than EOF.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "checker") {
        Canvas c(64);
        c.each([&](int x, int y, float, float) {
            const float k = ((x / 8 + y / 8) % 2) ? 1.f : 0.55f;
            c.set(x, y, k, k, k);
        });
        return c.done();
    }
    if (name == "grid") {
        Canvas c(64);
        c.each([&](int x, int y, float, float) {
            // Lines lie only on the first texel of each 16, so repeated tiles meet without a
            // doubled line.
            const float k = (x % 16 == 0 || y % 16 == 0) ? 0.35f : 1.f;
            c.set(x, y, k, k, k);
        });
        return c.done();
    }
    if (name == "road") {
        // v runs along the road: a dash in the middle third of the length, edge lines both sides.
        Canvas c(128);
        c.each([&](int x, int y, float u, float v) {
            float k = 0.32f + 0.08f * hashNoise(x, y, 3);
            // The dash covers v from 0.25 to 0.75, so repeated tiles show dashes and gaps of equal
            // length.
            const bool dash = std::fabs(u - 0.5f) < 0.02f && v > 0.25f && v < 0.75f;
            const bool edge = std::fabs(u - 0.06f) < 0.015f || std::fabs(u - 0.94f) < 0.015f;
            if (dash || edge) k = 0.95f;
            // Less blue makes the dash yellowish, while the edge lines stay white.
            c.set(x, y, k, k, k * (dash ? 0.8f : 1.f));
        });
        return c.done();
    }
    if (name == "street") {
        // A town street, u across and v along: paved pavement, a kerb, asphalt with white edge
        // lines and a dashed middle line; the same on both sides.
        Canvas c(256);
        c.each([&](int x, int y, float u, float v) {
            // Distance from the nearer side mirrors the layout: one set of limits draws both
            // pavements, kerbs and edge lines.
            const float a = std::min(u, 1.f - u);  // from the nearer side
            const float grainK = 0.9f + 0.1f * hashNoise(x, y, 5);
            if (a < 0.075f) {
                // Pavement slabs of a quarter of the texture's length.
                const bool joint =
                    std::fmod(v * 8.f, 1.f) < 0.04f || std::fabs(a - 0.037f) < 0.002f;
                const float k = (joint ? 0.55f : 0.74f) * grainK;
                c.set(x, y, k, k * 0.98f, k * 0.95f);
            } else if (a < 0.09f) {
                const float k = (a < 0.08f ? 0.88f : 0.62f) * grainK;  // kerb top, then its face
                c.set(x, y, k, k, k);
            } else {
                float k = (0.27f + 0.05f * hashNoise(x / 2, y / 2, 3)) * grainK;
                const bool edge = std::fabs(a - 0.115f) < 0.008f;
                // Doubling v gives two dashes per tile, at v 0 to 0.25 and 0.5 to 0.75.
                const bool dash = std::fabs(u - 0.5f) < 0.009f && std::fmod(v * 2.f, 1.f) < 0.5f;
                if (edge || dash) k = 0.9f;
                c.set(x, y, k, k, k * 1.04f);
            }
        });
        return c.done();
    }
    if (name == "asphalt") return grain(0.45f, 0.45f, 0.47f, 0.35f, 1);
    if (name == "grass") return grain(0.45f, 0.8f, 0.35f, 0.4f, 2);
    if (name == "sand") return grain(0.95f, 0.88f, 0.65f, 0.25f, 4);
    if (name == "stripes") {
        Canvas c(64);
        c.each([&](int x, int y, float, float) {
            // Stripes repeat every 32 texels along x and y, which divides 64, so they continue
            // across tile edges.
            const bool dark = ((x + y) / 16) % 2;
            if (dark)
                c.set(x, y, 0.15f, 0.15f, 0.15f);
            else
                c.set(x, y, 1.f, 0.85f, 0.1f);
        });
        return c.done();
    }
    if (name == "dots") {
        Canvas c(64);
        c.each([&](int x, int y, float, float) {
            // 7.5 is the centre of a 16-texel cell, whose texels run from 0 to 15.
            const float dx = (x % 16) - 7.5f, dy = (y % 16) - 7.5f;
            const float k = 1.f - 0.5f * cover(std::sqrt(dx * dx + dy * dy) - 4.f);
            c.set(x, y, k, k, k);
        });
        return c.done();
    }
    if (name == "circle" || name == "ring" || name == "wheel") {
        Canvas c(128);
        const float half = c.n * 0.5f;
        c.each([&](int, int, float u, float v) {
            const float dx = (u - 0.5f) * c.n, dy = (v - 0.5f) * c.n;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The radius is 63 of 64 texels, leaving room for the soft edge inside the picture.
            float a = cover(r - (half - 1.f));
            // min() intersects the disc with everything outside radius 50, leaving a band 13
            // texels wide.
            if (name == "ring") a = std::min(a, cover((half - 14.f) - r));
            if (name == "wheel") {
                const float rim = std::min(cover(r - (half - 1.f)), cover((half - 16.f) - r));
                const float hub = cover(r - 14.f);
                // Three spokes: left, right and down (the driver's view).
                const float ang = std::atan2(dy, dx);
                float spoke = 0;
                for (float s : {0.f, kPi, -kPi * 0.5f}) {
                    // remainder() wraps the difference into -pi..pi, so the left spoke is whole on
                    // both sides of the atan2 seam: -3.1 is about 0.04 from pi.
                    float d = std::fabs(std::remainder(ang - s, 2 * kPi));
                    // sin(d) * r is the distance from the spoke's centre line, giving a width of
                    // 12 texels. It is small on the opposite side too, hence the quarter-turn
                    // limit. The radius limit of 56 ends the spoke inside the rim, which spans 48
                    // to 63.
                    if (d < kPi * 0.5f && r < half - 8.f)
                        spoke = std::max(spoke, cover(std::sin(d) * r - 6.f));
                }
                // max() joins the three shapes without adding up their overlaps.
                a = std::max({rim, hub, spoke});
            }
            c.set(static_cast<int>(u * c.n), static_cast<int>(v * c.n), 1, 1, 1, a);
        });
        return c.done();
    }
    if (name == "rounded") {
        Canvas c(64);
        c.each([&](int, int, float u, float v) {
            const float rad = 12.f, h = c.n * 0.5f;
            // Measures how far the texel lies beyond an inner square of half-size 20. Along the
            // sides only one of qx and qy is above zero, so the edge stays straight; at the
            // corners both are, which gives a 12-texel arc.
            const float qx = std::max(std::fabs((u - 0.5f) * c.n) - (h - rad), 0.f);
            const float qy = std::max(std::fabs((v - 0.5f) * c.n) - (h - rad), 0.f);
            c.set(static_cast<int>(u * c.n), static_cast<int>(v * c.n), 1, 1, 1,
                  cover(std::sqrt(qx * qx + qy * qy) - rad + 0.5f));
        });
        return c.done();
    }
    if (name == "arrow") {
        Canvas c(64);
        c.each([&](int x, int y, float u, float v) {
            const bool shaft = u > 0.15f && u < 0.6f && std::fabs(v - 0.5f) < 0.12f;
            // The half-height shrinks from 0.385 at u = 0.55 to nothing at 0.9. The head starts
            // before the shaft ends at 0.6, so no gap opens between them.
            const bool head = u >= 0.55f && u < 0.9f && std::fabs(v - 0.5f) < (0.9f - u) * 1.1f;
            c.set(x, y, 1, 1, 1, (shaft || head) ? 1.f : 0.f);
        });
        return c.done();
    }
    if (name == "gradient") {
        Canvas c(64);
        c.each([&](int x, int y, float, float v) {
            const float k = 1.f - 0.5f * v;
            c.set(x, y, k, k, k);
        });
        return c.done();
    }
    // No name matched: size 0 makes empty() true for the caller.
    return {};
}

}  // namespace engine
