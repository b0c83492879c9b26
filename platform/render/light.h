// Light: a light source's data (a renderer reads it).
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;      // point and spot
    float spotAngle = 30;  // degrees, spot
    bool shadows = false;
};

}  // namespace engine
