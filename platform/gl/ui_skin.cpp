/*
 * Computes two white pictures whose shape lives only in alpha, and holds the rotation and colour
 * sums used beside them. Both pictures come from one rounded-rectangle distance formula; their
 * corner sizes must match what textureCorner reports, or the stretched corners would distort.
 */
#include "platform/gl/ui_skin.h"

#include <algorithm>
#include <cmath>

namespace engine::skin {

namespace {

constexpr float kPanelTexCorner = 24;  // texels
constexpr float kShadowTexCorner = 30;

// A white rounded rectangle filling the picture; alpha falls off over `soft` texels past the
// edge of a rectangle inset by `inset`.
TexturePixels roundedPicture(float radius, float inset, float soft) {
    const int n = kTextureSize;
    TexturePixels t{n, std::vector<uint8_t>(size_t(n) * n * 4, 255)};
    const float h = n * 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float px = std::fabs(x + 0.5f - h), py = std::fabs(y + 0.5f - h);
            // Zero along the straight part of a side, so one formula serves sides and corners. For
            // the panel that part ends 32 - 24 = 8 texels from the centre.
            const float qx = std::max(px - (h - inset - radius), 0.f),
                        qy = std::max(py - (h - inset - radius), 0.f);
            const float d = std::sqrt(qx * qx + qy * qy) - radius;  // < 0 inside
            float a;
            if (soft <= 0)
                a = std::clamp(0.5f - d, 0.f, 1.f);
            else {
                // With soft 10, k is 1 at d = -10, 0.5 on the edge and 0 at d = 10.
                const float k = std::clamp(1.f - (d + soft) / (2 * soft), 0.f, 1.f);
                a = k * k * (3 - 2 * k);
            }
            t.rgba[(size_t(y) * n + x) * 4 + 3] = static_cast<uint8_t>(a * 255.f + 0.5f);
        }
    return t;
}

}  // namespace

TexturePixels texture(std::string_view name) {
    if (name == "skin/panel") return roundedPicture(kPanelTexCorner, 0, 0);
    // The inset 12 plus radius 18 gives the 30-texel corner; fading over 10 ends inside the
    // border.
    if (name == "skin/shadow") return roundedPicture(kShadowTexCorner - 12, 12, 10);
    return {};
}

float textureCorner(std::string_view name) {
    return name == "skin/shadow" ? kShadowTexCorner : kPanelTexCorner;
}

Turn Turn::degrees(Vec2 pivot, float deg) {
    const float r = deg * 3.14159265358979f / 180.f;
    return {pivot, std::cos(r), std::sin(r)};
}

Vec2 Turn::apply(Vec2 p) const {
    if (none()) return p;
    const Vec2 d = p - pivot;
    return pivot + Vec2(d.x * cos - d.y * sin, d.x * sin + d.y * cos);
}

Color mix(Color a, Color b, float t) {
    return a + (b + a * -1.f) * t;
}

Color darker(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// White becomes about (0.86, 0.86, 0.87); alpha is unchanged.
Color muted(Color c) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const Color g{grey * 0.7f + 0.12f, grey * 0.7f + 0.12f, grey * 0.7f + 0.14f, c.a};
    return mix(c, g, 0.8f);
}

Color disabled(Color c) {
    Color m = muted(c);
    m.a *= 0.55f;
    return m;
}

}  // namespace engine::skin
