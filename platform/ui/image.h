// Image: a tinted picture on the interface, optionally partly filled (progress bars).
//
// color is the tint; fillAmount (clamped 0..1 when drawn) is the filled fraction along
// fillDirection; the component's enabled flag shows or hides the picture alone. The material
// is optional: materialColor() is its colour, white without one.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/types.h"
#include "platform/render/material.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Component {
  public:
    Color color = Color::white();
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    bool raycastTarget = true;
    MaterialPtr material;

    Color materialColor() const { return material ? material->color : Color::white(); }
};

}  // namespace engine
