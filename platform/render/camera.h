// Camera: a view into the scene (a renderer draws from the active one).
//
// The enabled flag is the component's. active() is the enabled camera on an active object
// with the highest depth (the first of those in scene order on a tie); nullptr when none.
// An upright camera that looks up or down keeps vertical lines vertical, as a shift lens does:
// it views level from its object's place and heading, and its picture is shifted so that its
// centre still shows what the object looks at (a pitch beyond 75 degrees is drawn as it is).
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    bool orthographic = false;
    float orthographicSize = 5;
    bool upright = false;

    static Camera* active(const Engine& engine);
    // Projection for an aspect ratio (width / height); left-handed, z forward.
    Mat4 projection(float aspect) const;
    Mat4 view() const;
};

}  // namespace engine
