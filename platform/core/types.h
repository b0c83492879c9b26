// Value types shared by the whole engine layer: vectors, rotations and colours.
//
// Vectors and quaternions are glm's single-precision types. Our frame is x right, y up,
// z forward (left-handed); glm's rotation matrices and axis-angle quaternions are the
// standard ones, which is what the engine's rules use, so glm operators apply unchanged.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm stores (w, x, y, z); construct with Quat(w, x, y, z)
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// RGBA colour, channels as reals; not clamped (colour * 2 may exceed 1).
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color fromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    friend constexpr Color operator*(Color c, float k) {
        return {c.r * k, c.g * k, c.b * k, c.a * k};
    }
    friend constexpr Color operator*(float k, Color c) { return c * k; }
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Quat kIdentity{1.f, 0.f, 0.f, 0.f};

}  // namespace engine
