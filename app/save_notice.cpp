/*
 * Compares the store's reason for not saving with the one last shown, once a frame, and touches
 * the interface just when the two differ. The bar is built at the first such reason, with its own
 * canvas, a fixed title and a line below it for the reason. After that the same objects are
 * reused: a new reason replaces the text and an empty one hides the root. shown_ and root_ carry
 * this state from frame to frame.
 */
#include "app/save_notice.h"

#include "platform/core/scene_object.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace app {

namespace {

engine::SceneObject& child(engine::Engine& e, engine::SceneObject& parent, const char* name,
                           engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 position,
                           engine::Vec2 size) {
    engine::SceneObject& o = e.createObject(name, &parent);
    auto& r = o.addComponent<engine::UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return o;
}

}  // namespace

void SaveNotice::build() {
    engine::SceneObject& root = engine_.createObject(kRootName);
    engine_.keepAcrossLoads(root);
    auto& canvas = root.addComponent<engine::Canvas>();
    canvas.sortOrder = 1000;  // above every scene's own interface
    // Thin, along the bottom edge, and taps go through it to the buttons beneath.
    engine::SceneObject& bar = child(engine_, root, "Bar", {0, 0}, {1, 0}, {0, 27}, {0, 54});
    auto& back = bar.addComponent<engine::Image>();
    back.color = engine::Color(0.54f, 0.12f, 0.07f, 0.85f);
    back.raycastTarget = false;
    engine::SceneObject& title = child(engine_, bar, "Title", {0, 0.5f}, {1, 1}, {0, 0}, {-40, 0});
    auto& t = title.addComponent<engine::TextLabel>();
    t.text = "YOUR PROGRESS IS NOT BEING SAVED";
    t.fontSize = 20;
    t.color = engine::Color::white();
    t.alignment = engine::TextAlignment::MiddleCenter;
    engine::SceneObject& why = child(engine_, bar, "Why", {0, 0}, {1, 0.5f}, {0, 0}, {-40, 0});
    auto& w = why.addComponent<engine::TextLabel>();
    w.fontSize = 14;
    w.color = engine::Color(1, 0.85f, 0.8f, 1);
    w.alignment = engine::TextAlignment::MiddleCenter;
    root_ = root.ref();
}

void SaveNotice::frameEnd(engine::Engine&) {
    const std::string why = engine::PrefsStore::backend().notSaving();
    // shown_ starts empty, so while the store saves this returns before an object is made or
    // looked up.
    if (why == shown_) return;
    // build() leaves the Why label without text; the lines below fill it in the same frame.
    if (!why.empty() && !root_) build();
    if (engine::SceneObject* root = root_.get()) {
        if (engine::SceneObject* label = root->find("Bar/Why"))
            if (auto* text = label->getComponent<engine::TextLabel>()) text->text = why;
        root->setActive(!why.empty());
    }
    shown_ = why;
}

}  // namespace app
