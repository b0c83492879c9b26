// MeshRenderer: draws its object's MeshHolder mesh with its materials.
#pragma once

#include "platform/render/renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
  public:
    bool castShadows = true;
    // The holder's mesh bounds under the object's world transform; a zero box at the
    // object's position without a mesh.
    Bounds worldBounds() const override;
};

}  // namespace engine
