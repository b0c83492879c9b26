/*
 * Works menu buttons from axes and keys. The system turns axis values into single steps, returns
 * early when there is nothing to do, picks the one panel that takes the input, and then handles
 * cancel, submit or a step, in that precedence. The selection itself lives in EventSystem;
 * navigating_ records whether keys or a pointer last set it.
 */
#include "platform/ui/menu_navigation.h"

#include <cmath>
#include <limits>

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace engine {

namespace {

Vec2 centreOf(const SceneObject& o) {
    const UiRect* r = o.getComponent<UiRect>();
    return r ? r->screenRect().center() : Vec2(0, 0);
}

// Accepts null, so the result of a Ref's get() can be passed straight in.
bool pressableNow(const SceneObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const Button* b = o->getComponent<Button>();
    return b && b->canPress();
}

// The sort order of the canvas an object is drawn on (the nearest one above it).
int sortOrderOf(const SceneObject& o) {
    // Starts at the object itself and passes over disabled canvases.
    for (const SceneObject* p = &o; p; p = p->parent())
        if (const Canvas* c = p->getComponent<Canvas>(); c && c->enabled()) return c->sortOrder;
    return 0;
}

// Beyond 0.5 either way is a direction, under 0.3 is rest, and in between the held direction
// stays. A stick reading 0.6, 0.4, 0.6 gives 1, 1, 1, so wavering near the threshold does not make
// extra steps.
int direction(float v, int held) {
    if (v > 0.5f) return 1;
    if (v < -0.5f) return -1;
    return std::fabs(v) < 0.3f ? 0 : held;
}

}  // namespace

void MenuNavigation::onCreate() {
    engine().service<MenuNavigationSystem>();
}

std::vector<Button*> MenuNavigation::pressable() const {
    std::vector<Button*> out, all;
    pressable(out, all);
    return out;
}

void MenuNavigation::pressable(std::vector<Button*>& out, std::vector<Button*>& scratch) const {
    out.clear();
    EventSystem& events = EventSystem::of(const_cast<MenuNavigation*>(this)->engine());
    object().getComponentsInChildren<Button>(scratch);
    for (Button* b : scratch) {
        if (!b->canPress()) continue;
        // The test is made at the button's centre: one covered only at an edge still counts, one
        // covered in the middle does not.
        if (events.elementAt(centreOf(b->object())) == &b->object()) out.push_back(b);
    }
}

void MenuNavigationSystem::pointerEvents(Engine& engine) {
    ++frame_;
    Input& in = engine.service<Input>();
    // Axis ids are looked up again only when the engine's Input is a different object.
    if (input_ != &in) {
        input_ = &in;
        horizontal_ = in.axisId("Horizontal");
        vertical_ = in.axisId("Vertical");
    }
    // Cleared before the keys are handled, so Return in the same frame as a pointer press goes to
    // the default button.
    if (in.pointerWentDown()) navigating_ = false;
    const int x = direction(in.getAxisRaw(horizontal_), heldX_),
              y = direction(in.getAxisRaw(vertical_), heldY_);
    // Only a change of direction steps: a stick held right for ten frames moves once, and letting
    // go gives 0.
    const int stepX = x != heldX_ ? x : 0, stepY = y != heldY_ ? y : 0;
    // Stored before the early returns, so a direction already held when a menu opens does not
    // count as a fresh step.
    heldX_ = x;
    heldY_ = y;
    // A gamepad's A and B buttons press and back out like Return and Escape.
    const bool submit =
        in.getKeyDown(Key::Return) || in.getKeyDown(Key::KeypadEnter) || in.getKeyDown(Key::Pad0);
    const bool cancel = in.getKeyDown(Key::Escape) || in.getKeyDown(Key::Pad1);
    if (!stepX && !stepY && !submit && !cancel) return;
    if (!submit && !cancel) {
        // A step moves the selection of a menu with arrows only: without one shown, the
        // steering of a drive needs no hit tests.
        bool arrows = false;
        for (const MenuNavigation* m : engine.liveComponents<MenuNavigation>())
            arrows |= m->enabled() && m->arrows;
        if (!arrows) return;
    }

    // Kept lists: a stick held while driving moves the keys every frame.
    MenuNavigation* active = nullptr;
    std::vector<Button*>& buttons = buttons_;
    std::vector<Button*>& b = candidates_;
    buttons.clear();
    int activeOrder = 0;
    for (MenuNavigation* m : engine.liveComponents<MenuNavigation>()) {
        if (!m->enabled()) continue;
        m->pressable(b, allButtons_);
        const int order = sortOrderOf(m->object());
        // For cancel, a panel with an empty button list still qualifies if its cancelButton can be
        // pressed.
        if ((!b.empty() || (cancel && pressableNow(m->cancelButton.get()))) &&
            (!active || order >= activeOrder)) {
            active = m;
            activeOrder = order;
            // Swapping keeps the winner's list without copying and leaves the other's storage for
            // the next panel to refill.
            buttons.swap(b);
        }
    }
    if (!active) return;
    EventSystem& events = EventSystem::of(engine);
    SceneObject* selected = events.selected();
    Button* current = nullptr;
    // current stays null if the selection is outside this panel or cannot be pressed now.
    for (Button* b : buttons)
        if (&b->object() == selected) current = b;

    // Cancel returns whether or not it pressed anything, so Escape and Return in one frame never
    // do both.
    if (cancel) {
        if (SceneObject* c = active->cancelButton.get();
            pressableNow(c) && c->getComponent<Button>()->click())
            pressedFrame_ = frame_;
        return;
    }
    if (submit) {
        if (navigating_ && current) {
            // The frame is marked only if the click ran; otherwise the key is not reported as
            // spent.
            if (current->click()) pressedFrame_ = frame_;
        } else if (SceneObject* d = active->defaultButton.get();
                   pressableNow(d) && d->getComponent<Button>()->click()) {
            pressedFrame_ = frame_;
        }
        return;
    }
    if (!active->arrows || buttons.empty()) return;
    Button* next = nullptr;
    if (!current || !navigating_) {
        if (SceneObject* f = active->firstSelected.get(); f && pressableNow(f))
            next = f->getComponent<Button>();
        float best = std::numeric_limits<float>::max();
        for (Button* b : buttons) {
            if (next) break;
            const Vec2 c = centreOf(b->object());
            // Lower wins, with y growing upwards: centres (100, 600) and (100, 400) score -500 and
            // -300, so the upper one is taken.
            const float score = c.x - c.y;  // top-left first
            if (score < best) best = score, next = b;
        }
        if (current && !navigating_) next = current;  // keep a pointer's choice, now shown
    } else {
        const Vec2 from = centreOf(current->object()),
                   dir(static_cast<float>(stepX), static_cast<float>(stepY));
        float best = std::numeric_limits<float>::max();
        for (Button* b : buttons) {
            if (b == current) continue;
            const Vec2 d = centreOf(b->object()) - from;
            const float along = d.x * dir.x + d.y * dir.y;
            // Leaves out buttons behind, level with, or no more than one unit ahead of the current
            // one.
            if (along <= 1) continue;
            const float across = std::fabs(d.x * dir.y - d.y * dir.x);
            // Sideways offset costs 2.5 times distance ahead. Stepping right from (0, 0), a button
            // at (200, 0) scores 200 and one at (100, 60) scores 100 + 150 = 250, so the straight
            // one wins although it is farther.
            const float score = along + 2.5f * across;
            if (score < best) best = score, next = b;
        }
        // With nothing that way the selection stays put; it does not wrap round.
        if (!next) next = current;
    }
    if (next) {
        events.setSelected(&next->object());
        navigating_ = true;
    }
}

}  // namespace engine
