// EventSystem: routes every pointer to interface elements, one per engine.
//
// In the update phase, before the per-frame steps, it reads the pointers from Input (the
// mouse and each finger, in the order they went down), each on its own, so one finger holds
// a pedal while another taps a button:
// - a pointer went down: the element under it gets pointer-down and becomes the pressed and
//   selected element. An element is a shown object with a UiRect and an enabled Button that is
//   interactable, an enabled PointerTrigger or a PointerHandler component. The topmost object
//   under the pointer (the highest canvas sort order, then the last in scene order: drawn
//   last) decides; a non-interactable button or a raycast-target Image on top covers what
//   lies beneath, and gets nothing itself.
// - a pointer went up: the element it pressed gets pointer-up, even if the pointer left it;
//   when the pointer is still over it, its Button is clicked. A pointer lifted by the system
//   (focus lost) releases its element without a click.
// A press and release within one frame is a click too. Scripts can click(button) directly.
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/core/types.h"
#include "platform/input/input.h"

namespace engine {

class Button;

class EventSystem : public System {
  public:
    explicit EventSystem(Engine& engine) : engine_(engine) {}
    static EventSystem& of(Engine& engine) { return engine.service<EventSystem>(); }

    SceneObject* selected() const { return selected_.get(); }
    void setSelected(SceneObject* object);
    // The element the primary pointer (the mouse, else the first finger) holds pressed.
    SceneObject* pressed() const;
    bool isPressed(const SceneObject* object) const;
    // The elements held pressed, one per pointer that holds one, in the order they went down.
    std::vector<SceneObject*> pressedElements() const;
    // Where the pointer that holds `object` pressed is now (a thumb stick follows it); false
    // when no pointer holds it.
    bool pressPosition(const SceneObject* object, Vec2& position) const;
    // The element that takes a press at a screen point, or nullptr (nothing, or covered).
    SceneObject* elementAt(Vec2 screenPoint) const;
    bool click(Button& button);

    void pointerEvents(Engine& engine) override;
    void sceneChanged(Engine& engine) override;
    void sceneBuilt(Engine& engine) override;  // readies the buttons' room for presses

  private:
    void sendDown(SceneObject& element);
    void sendUp(SceneObject& element);

    Engine& engine_;
    Ref<SceneObject> selected_;
    struct Press {
        int pointer;
        Ref<SceneObject> element;
    };
    std::vector<Press> pressed_;           // in the order the pointers went down
    std::vector<Ref<Component>> targets_;  // scratch of sendDown/sendUp, kept between events
    std::vector<Pointer> pointerScratch_;  // this frame's pointers, kept between frames
    bool readingPointers_ = false;
};

}  // namespace engine
