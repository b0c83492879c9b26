/*
 * Manages the first material slot, which holds either a shared material or this renderer's private
 * copy; instance_ records which by remembering the copy's address.
 */
#include "platform/render/renderer.h"

#include "platform/core/scene_object.h"

namespace engine {

// Leaves instance_ null on purpose: the new renderer shares slot 0 with the old one, and must make
// its own copy when material() is first called.
Renderer::Renderer(const Renderer& other) : Component(other), materials(other.materials) {}

MaterialPtr Renderer::material() {
    if (materials.empty() || !materials.front()) return nullptr;
    // Also true after slot 0 was assigned directly, so the newcomer is copied too.
    if (materials.front().get() != instance_) {
        materials.front() = std::make_shared<Material>(*materials.front());
        instance_ = materials.front().get();
    }
    return materials.front();
}

void Renderer::setMaterial(MaterialPtr m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
    instance_ = nullptr;
}

bool Renderer::hasInstanceMaterial() const {
    return !materials.empty() && materials.front() && materials.front().get() == instance_;
}

Bounds Renderer::worldBounds() const {
    return {object().position(), Vec3(0)};
}

}  // namespace engine
