/*
 * Computes an element's pixel rectangle on demand by resolving its parent's first, up to the
 * canvas or the outermost UiRect. Nothing is cached, so moving an ancestor shows in the next call,
 * and deeper nesting costs more.
 */
#include "platform/ui/ui_rect.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace engine {

Canvas* UiRect::canvas() const {
    for (SceneObject* o = &object(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

Rect UiRect::screenRect() const {
    const Canvas* cv = canvas();
    // Returns before anchors and safeArea are read, so neither affects an element on the canvas
    // object.
    if (cv && &cv->object() == &object())
        return {Vec2(0), cv->screenSize()};  // the canvas spans the screen
    Rect parentRect;
    const UiRect* parentUi = nullptr;
    // Ancestors without a UiRect are passed over, so plain grouping objects don't alter the
    // layout.
    for (SceneObject* o = object().parent(); o && !parentUi; o = o->parent())
        parentUi = o->getComponent<UiRect>();
    if (parentUi) {
        parentRect = parentUi->screenRect();
    } else {
        const Vec2 screen = cv ? cv->screenSize() : engine().service<Input>().screenSize;
        parentRect = {Vec2(0), screen};
    }
    if (safeArea) {
        const Vec2 screen = engine().service<Input>().screenSize;
        const Input::Insets& in = engine().service<Input>().safeInsets;
        // Only sides at or past the screen's edge are cut: with a left inset of 40, a parent
        // starting at 0 moves to 40, but one starting at 10 stays.
        if (parentRect.min.x <= 0) parentRect.min.x = std::max(parentRect.min.x, in.left);
        if (parentRect.min.y <= 0) parentRect.min.y = std::max(parentRect.min.y, in.bottom);
        if (parentRect.max.x >= screen.x)
            parentRect.max.x = std::min(parentRect.max.x, screen.x - in.right);
        if (parentRect.max.y >= screen.y)
            parentRect.max.y = std::min(parentRect.max.y, screen.y - in.top);
    }
    const float scale = cv ? cv->effectiveScale() : 1.f;
    const Vec2 psize = parentRect.size();
    const Vec2 aMin = parentRect.min + anchorMin * psize;
    const Vec2 aMax = parentRect.min + anchorMax * psize;
    // With a parent 800 wide, anchors 0 and 1, sizeDelta -20 and scale 2, the width is 800 - 40 =
    // 760.
    const Vec2 size = (aMax - aMin) + sizeDelta * scale;
    // The pivot sits at the anchors' reference point plus the anchored position.
    const Vec2 ref = aMin + (aMax - aMin) * pivot;
    const Vec2 pivotPos = ref + anchoredPosition * scale;
    const Vec2 lo = pivotPos - size * pivot;
    return {lo, lo + size};
}

}  // namespace engine
