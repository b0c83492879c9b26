// MenuNavigation: keyboard and gamepad control of an interface panel.
//
// Put on a panel (or a whole screen's canvas). While it is shown:
// - the arrow keys and the stick ("Horizontal" and "Vertical", raw) move the selected element
//   (EventSystem::selected) to the nearest pressable button of the panel in that direction;
//   the first move selects `firstSelected`, or the panel's top-left button. The skin draws a
//   ring round the selected button while the selection came from keys or the stick (a
//   pointer press ends that). `arrows` false leaves the arrows alone (a driving HUD, where
//   they steer).
// - Return (or keypad Enter, or a gamepad's A) clicks the selected button when keys moved the
//   selection, otherwise `defaultButton`.
// - Escape (or a gamepad's B) clicks `cancelButton`.
// Only buttons that a pointer could press now (shown, interactable, not covered) count. When
// several panels with a MenuNavigation and a pressable button are shown, the one on the
// highest canvas sort order takes the keys, the last in scene order among equals (a modal
// panel over its screen).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {

class Button;
class Input;

class MenuNavigation : public Component {
  public:
    Ref<SceneObject> firstSelected;
    Ref<SceneObject> defaultButton;
    Ref<SceneObject> cancelButton;
    bool arrows = true;

    void onCreate() override;
    // The panel's buttons a pointer could press now.
    std::vector<Button*> pressable() const;
    void pressable(std::vector<Button*>& out, std::vector<Button*>& scratch) const;
};

// Runs the keys for the MenuNavigation that takes them, at the start of the update phase.
class MenuNavigationSystem : public System {
  public:
    explicit MenuNavigationSystem(Engine& engine) : engine_(engine) {}
    // True while the selection was last moved by keys or the stick.
    bool navigating() const { return navigating_; }
    // True in a frame where a menu pressed a button for Return or Escape (or a pad's A or B):
    // the key is spent, so a game's own use of it can stand aside.
    bool pressedByKeyThisFrame() const { return pressedFrame_ == frame_; }
    void pointerEvents(Engine& engine) override;
    void sceneChanged(Engine&) override { navigating_ = false; }

  private:
    Engine& engine_;
    bool navigating_ = false;
    uint64_t frame_ = 0, pressedFrame_ = ~uint64_t{0};
    int heldX_ = 0, heldY_ = 0;  // stick direction last frame, for edges
    std::vector<Button*> buttons_, candidates_, allButtons_;  // kept room of pointerEvents
    // The stick's axes, resolved once on the engine's Input.
    Input* input_ = nullptr;
    size_t horizontal_ = 0, vertical_ = 0;
};

}  // namespace engine
