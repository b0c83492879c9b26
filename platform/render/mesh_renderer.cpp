/*
 * Moves the mesh's own box into world space; without a holder, a mesh or a vertex, the base
 * class's box is returned.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/render/mesh_holder.h"

namespace engine {

Bounds MeshRenderer::worldBounds() const {
    const MeshHolder* holder = object().getComponent<MeshHolder>();
    if (!holder || !holder->mesh || holder->mesh->positions.empty()) return Renderer::worldBounds();
    return holder->mesh->bounds().transformed(object().localToWorld());
}

}  // namespace engine
