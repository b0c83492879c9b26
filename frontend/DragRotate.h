// DragRotate: turns its object about its own vertical axis while the primary pointer (left
// mouse button or first touch) is held, wherever the drag starts. Each frame the turn is
// (dx + dy) x frame time x 5 degrees about the object's own downward axis, dx and dy being
// the pointer's movement in pixels since the previous frame; so a drag right and a drag up
// turn the same way, and a diagonal from lower right to upper left does not turn at all.
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

class DragRotate : public engine::Component {
  public:
    bool isDragging = false;
    engine::Vec3 previousMousePosition{0, 0, 0};  // pixels, at the end of the previous frame

    void onFrame() override;
};
