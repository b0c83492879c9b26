/*
 * Copies the held mesh unless it is already the copy this holder made.
 */
#include "platform/render/mesh_holder.h"

namespace engine {

MeshPtr MeshHolder::instanceMesh() {
    if (!mesh) return nullptr;
    if (mesh.get() != instance_) {
        mesh = std::make_shared<Mesh>(*mesh);
        instance_ = mesh.get();
    }
    return mesh;
}

}  // namespace engine
