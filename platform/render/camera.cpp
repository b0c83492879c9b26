/*
 * Picks the camera to draw from and builds its left-handed view and projection matrices, worked
 * out afresh from the current fields and pose on each call.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"

namespace engine {

Camera* Camera::active(const Engine& engine) {
    Camera* best = nullptr;
    for (Camera* c : engine.liveComponents<Camera>())
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

Mat4 Camera::projection(float aspect) const {
    if (orthographic) {
        // orthographicSize is half the view's height: size 5 at aspect 2 spans 20 by 10 units.
        const float h = orthographicSize, w = h * aspect;
        return glm::orthoLH(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Mat4 Camera::view() const {
    const Vec3 eye = object().position();
    return glm::lookAtLH(eye, eye + object().forward(), object().up());
}

}  // namespace engine
