// SettingsPanel: the settings screen that the garage and every pause panel open.
//
// On an object that stays shown (the panel itself, `panel`, starts hidden). Open() shows the
// panel over whatever opened it and Close() hides it again, so the player is back where
// they were (a level stays paused behind it: the pause panel under it stays as it was).
// The panel's controls are the interface's own (Slider, ChoiceGroup with writesStore,
// buttons); SettingsSystem applies what they store at the next frame.
//
// While shown: `tiltRows` are shown only where the device has an orientation sensor and
// `vibrationRows` only where it can vibrate; `graphicsNote` says what graphics "Auto" picked
// (empty for a chosen level). CentreTilt() stores the present tilt as straight ahead.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text_label.h"

class SettingsSystem;

class SettingsPanel : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> panel;
    std::vector<engine::Ref<engine::SceneObject>> tiltRows;
    std::vector<engine::Ref<engine::SceneObject>> vibrationRows;
    engine::Ref<engine::TextLabel> graphicsNote;

    void onCreate() override;
    void onFrame() override;
    void Open();
    void Close();
    void CentreTilt();

  private:
    void refresh();
    SettingsSystem* system_ = nullptr;
};
