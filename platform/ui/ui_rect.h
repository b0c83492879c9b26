// UiRect: where an interface element sits on screen.
//
// Layout in the usual anchor form: anchorMin/anchorMax are fractions of the parent's rect,
// pivot is a fraction of this rect, anchoredPosition is the pivot's offset from the anchor
// point and sizeDelta is the size beyond the anchors' span, both in canvas units (scaled to
// pixels by the canvas's scale factor). The parent rect is the nearest ancestor UiRect; an
// element under no UiRect, or on the Canvas object itself, spans the whole screen. Screen
// rects are in pixels, origin bottom-left, like the pointer. With `safeArea` set, the parent
// rect is first cut by the screen's safe-area insets (Input::safeInsets) where it reaches the
// screen's edges, so a HUD stretched over the canvas keeps its controls clear of a notch.
#pragma once

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

class Canvas;

struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

class UiRect : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    bool safeArea = false;

    Rect screenRect() const;
    // The canvas this element belongs to (nearest ancestor with one, itself included).
    Canvas* canvas() const;
};

}  // namespace engine
