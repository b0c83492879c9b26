// Renderer: the common part of the components that draw something with materials.
//
// materials are shared assets. material() hands this renderer its own copy of the first one,
// made on the first call (later calls return the same copy), so changing it touches no other
// object; setMaterial()/sharedMaterial() work on the shared slot directly. A copy of a
// template shares the template's materials until it asks for its own.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

class Renderer : public Component {
  public:
    std::vector<MaterialPtr> materials;

    Renderer() = default;
    Renderer(const Renderer& other);

    // The object's own instance of the first material (nullptr without materials).
    MaterialPtr material();
    void setMaterial(MaterialPtr m);  // replaces the first slot
    MaterialPtr sharedMaterial() const { return materials.empty() ? nullptr : materials.front(); }
    void setSharedMaterial(MaterialPtr m) { setMaterial(std::move(m)); }
    bool hasInstanceMaterial() const;

    // World-space box around what is drawn.
    virtual Bounds worldBounds() const;

  private:
    const Material* instance_ = nullptr;  // the copy material() made, while still in slot 0
};

}  // namespace engine
