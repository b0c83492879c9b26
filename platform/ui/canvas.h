// Canvas: the root of an interface. Its rect is the whole screen; its scale factor turns
// canvas units into pixels. ConstantPixelSize: scaleFactor as set. ScaleWithScreenSize: the
// screen over the reference resolution, the smaller of the width and height ratios, so the
// reference layout fits inside a screen of any shape (on a 20:9 phone a 16:9 layout keeps its
// height and gains room at the sides, which elements anchored to the edges take). At the
// reference shape both ratios agree; matchWidthOrHeight, which once blended them, is kept
// for the scene files and changes nothing. sortOrder orders canvases for drawing and hit tests
// (higher on top).
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1280, 720};
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1;  // for ConstantPixelSize
    int sortOrder = 0;

    Vec2 screenSize() const;  // from Input
    float effectiveScale() const;

    void onCreate() override;  // makes sure the engine routes pointer events
};

}  // namespace engine
