// MeshHolder: the mesh of a scene object, shared with others until it asks for its own.
//
// instanceMesh() copies the shared mesh on its first call and keeps that copy (the object's
// instance); changes to it touch no other object. A copy of a template starts by sharing the
// template's current mesh and makes its own instance when asked.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshHolder : public Component {
  public:
    MeshPtr mesh;

    MeshHolder() = default;
    MeshHolder(const MeshHolder& other) : Component(other), mesh(other.mesh) {}

    const MeshPtr& sharedMesh() const { return mesh; }
    void setMesh(MeshPtr m) {
        mesh = std::move(m);
        instance_ = nullptr;
    }
    // The object's own copy (nullptr without a mesh).
    MeshPtr instanceMesh();
    bool hasInstance() const { return mesh && mesh.get() == instance_; }

  private:
    const Mesh* instance_ = nullptr;
};

}  // namespace engine
