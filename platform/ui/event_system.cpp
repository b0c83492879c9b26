/*
 * Turns the frame's pointer changes into presses on interface objects. A down is hit-tested,
 * recorded in pressed_ under the pointer's id and sent to the object's handlers; the matching up
 * finds and removes that record, sends the release, and clicks the Button if the same object is
 * still hit. Presses and the selection are held as Refs, because an object may go away between
 * down and up.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/scratch.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/ui_rect.h"

namespace engine {

namespace {

// What an object under the pointer does with it.
enum class HitKind { None, Blocks, Receives };

// A handler that takes the pointer decides at once, while a refusing handler or a raycast Image
// only leaves Blocks and the search goes on. An object with both an Image and an interactable
// Button therefore receives, whichever component comes first.
HitKind hitKind(const SceneObject& o) {
    if (!o.activeInHierarchy() || o.removalPending()) return HitKind::None;
    HitKind kind = HitKind::None;
    for (const auto& c : o.components()) {
        if (c->removalPending() || !c->enabled()) continue;
        if (auto* h = dynamic_cast<const PointerHandler*>(c.get())) {
            if (h->takesPointer()) return HitKind::Receives;
            kind = HitKind::Blocks;
        } else if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->raycastTarget) {
            kind = HitKind::Blocks;
        }
    }
    return kind;
}

}  // namespace

void EventSystem::setSelected(SceneObject* object) {
    selected_ = object ? object->ref() : Ref<SceneObject>();
}

SceneObject* EventSystem::elementAt(Vec2 p) const {
    SceneObject* best = nullptr;
    HitKind bestKind = HitKind::None;
    int bestOrder = 0;
    // Only shown objects with a rect can be hit: the engine's kept list of them, in scene order,
    // instead of a walk over the whole scene.
    for (UiRect* rect : engine_.liveComponents<UiRect>()) {
        SceneObject& o = rect->object();
        const UiRect* r = o.getComponent<UiRect>();
        if (r != rect) continue;  // an object is judged by its first rect, once
        const HitKind kind = hitKind(o);
        if (kind == HitKind::None) continue;
        if (!r->enabled() || !r->screenRect().contains(p)) continue;
        const Canvas* cv = r->canvas();
        // An object without a canvas competes as order 0.
        const int order = cv ? cv->sortOrder : 0;
        // Later in scene order is drawn later, so it is on top within one sort order.
        if (!best || order >= bestOrder) {
            // With orders 0, 1, 1, 0 under the point in scene order, the third object wins: it
            // replaces its equal, and the fourth is lower.
            best = &o;
            bestKind = kind;
            bestOrder = order;
        }
    }
    // Blocking objects compete above too. A panel of order 5 over a button of order 1 becomes
    // best, and the result is null rather than the button.
    return bestKind == HitKind::Receives ? best : nullptr;
}

void EventSystem::sendDown(SceneObject& element) {
    Ref<SceneObject> keep = element.ref();
    // Collect first: handlers may add or remove components.
    std::vector<Ref<Component>>& targets = targets_;
    targets.clear();
    for (const auto& c : element.components()) targets.push_back(c->ref());
    for (Ref<Component>& r : targets) {
        Component* c = r.get();
        // Checked again before each call, because an earlier handler may have disabled or removed
        // this component, or destroyed the object.
        if (!c || c->removalPending() || !c->enabled() || !keep) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c)) h->onPointerDown();
    }
}

void EventSystem::sendUp(SceneObject& element) {
    Ref<SceneObject> keep = element.ref();
    std::vector<Ref<Component>>& targets = targets_;
    targets.clear();
    for (const auto& c : element.components()) targets.push_back(c->ref());
    for (Ref<Component>& r : targets) {
        Component* c = r.get();
        // Unlike in sendDown(), disabled components and those awaiting removal still get the call.
        if (!c || !keep) continue;
        // Releases reach the element even if it was hidden meanwhile, so nothing stays held.
        if (auto* h = dynamic_cast<PointerHandler*>(c)) h->onPointerUp();
    }
}

bool EventSystem::click(Button& button) {
    return button.click();
}

SceneObject* EventSystem::pressed() const {
    // Presses whose object is gone are passed over, not removed; their entry goes when the pointer
    // does.
    for (const Press& p : pressed_)
        if (SceneObject* o = p.element.get()) return o;
    return nullptr;
}

bool EventSystem::isPressed(const SceneObject* object) const {
    for (const Press& p : pressed_)
        if (object && p.element.get() == object) return true;
    return false;
}

std::vector<SceneObject*> EventSystem::pressedElements() const {
    std::vector<SceneObject*> held;
    for (const Press& p : pressed_)
        if (SceneObject* o = p.element.get()) held.push_back(o);
    return held;
}

bool EventSystem::pressPosition(const SceneObject* object, Vec2& position) const {
    if (!object) return false;
    const Input* input = engine_.findService<Input>();
    if (!input) return false;
    // When two pointers hold the object, the earlier press that Input still lists gives the
    // position. On false, position is left as it was.
    for (const Press& p : pressed_) {
        if (p.element.get() != object) continue;
        for (const Pointer& ptr : input->pointers())
            if (ptr.id == p.pointer) {
                position = ptr.position;
                return true;
            }
    }
    return false;
}

void EventSystem::pointerEvents(Engine& engine) {
    Input* input = engine.findService<Input>();
    if (!input) return;
    // A copy: handlers may feed the input (scripted drivers). Its room is kept.
    if (input->pointers().empty()) return;
    Scratch<std::vector<Pointer>> kept(pointerScratch_, readingPointers_);
    std::vector<Pointer>& pointers = *kept;
    pointers = input->pointers();
    for (const Pointer& ptr : pointers) {
        if (ptr.wentDown) {
            // Keeps at most one entry per pointer id, which the lookup on release relies on.
            std::erase_if(pressed_, [&](const Press& p) { return p.pointer == ptr.id; });
            if (SceneObject* hit = elementAt(ptr.position)) {
                // Recorded and selected before the handlers run, so isPressed() and selected()
                // already answer for this press inside them.
                pressed_.push_back({ptr.id, hit->ref()});
                selected_ = hit->ref();
                sendDown(*hit);
            }
        }
        // Tested after the down and not as its alternative, so a tap within one frame finds the
        // entry just added.
        if (ptr.wentUp) {
            auto it = std::find_if(pressed_.begin(), pressed_.end(),
                                   [&](const Press& p) { return p.pointer == ptr.id; });
            // No entry means the down hit nothing or the scene has changed since.
            if (it == pressed_.end()) continue;
            // Copied out and erased before sendUp(), since a change to pressed_ by a handler would
            // invalidate the iterator. During the release this pointer no longer counts as holding
            // the object.
            Ref<SceneObject> was = it->element;
            pressed_.erase(it);
            if (SceneObject* o = was.get()) {
                sendUp(*o);
                // Hit-tested after the release handlers, so one that hides or covers the object
                // also prevents the click.
                if (!ptr.cancelled && elementAt(ptr.position) == o)
                    if (Button* b = o->getComponent<Button>()) b->click();
            }
        }
    }
}

void EventSystem::sceneBuilt(Engine& engine) {
    pointerScratch_.reserve(8);
    engine.forEachObject([](SceneObject& o) {
        for (const auto& c : o.components())
            if (auto* b = dynamic_cast<Button*>(c.get())) b->keepCallRoom();
    });
}

void EventSystem::sceneChanged(Engine&) {
    // The presses end without a pointer-up; when those pointers lift later, they find no entry and
    // do nothing.
    pressed_.clear();
    selected_.reset();
}

}  // namespace engine
