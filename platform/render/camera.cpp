/*
 * Picks the active camera and builds its matrices. view() and projection() both ask levelled(), so
 * they switch together. The view then drops the pitch and the projection restores it as a vertical
 * shift.
 */
#include "platform/render/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"

namespace engine {

namespace {

constexpr float kMostShiftedPitch = 75;  // degrees

// The level heading and the tangent of the pitch (positive looking down) of an upright view.
bool levelled(const Camera& c, Vec3& flatForward, float& tanPitch) {
    if (!c.upright || c.orthographic) return false;
    const Vec3 f = c.object().forward();
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    // For a unit forward, flat is the cosine of the pitch, so the cutoff is about 0.26; it also
    // keeps the divisions below away from zero.
    if (flat < std::cos(glm::radians(kMostShiftedPitch))) return false;
    flatForward = Vec3(f.x, 0, f.z) / flat;
    tanPitch = -f.y / flat;
    return true;
}

}  // namespace

Camera* Camera::active(const Engine& engine) {
    Camera* best = nullptr;
    for (Camera* c : engine.liveComponents<Camera>())
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

Mat4 Camera::projection(float aspect) const {
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect;
        return glm::orthoLH(-w, w, -h, h, nearClip, farClip);
    }
    Mat4 p = glm::perspectiveLH(glm::radians(fieldOfView), aspect, nearClip, farClip);
    Vec3 flat;
    float tanPitch = 0;
    // The divide by depth makes this a constant shift: 30 degrees down at fieldOfView 60 gives
    // 0.577 / 0.577 = 1, which puts the horizon on the top edge.
    if (levelled(*this, flat, tanPitch))
        p[2][1] = tanPitch / std::tan(glm::radians(fieldOfView) * 0.5f);
    return p;
}

Mat4 Camera::view() const {
    const Vec3 eye = object().position();
    Vec3 flat;
    float tanPitch = 0;
    if (levelled(*this, flat, tanPitch)) return glm::lookAtLH(eye, eye + flat, Vec3(0, 1, 0));
    return glm::lookAtLH(eye, eye + object().forward(), object().up());
}

}  // namespace engine
