#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"

namespace engine {

Vec2 Canvas::screenSize() const {
    return engine().service<Input>().screenSize;
}

float Canvas::effectiveScale() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const Vec2 screen = screenSize();
    const float byWidth = screen.x / referenceResolution.x;
    const float byHeight = screen.y / referenceResolution.y;
    // A blend of the two ratios lies between them; capped at both, it is the smaller.
    return std::min(byWidth, byHeight);
}

void Canvas::onCreate() {
    EventSystem::of(engine());
}

}  // namespace engine
