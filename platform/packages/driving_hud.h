// The driving HUD's live read-outs, written for the vehicle package's on-screen controls:
//
// MobileControlLayout: shows the steering buttons (touchButtons) in touch-button mode and the
//   steering wheel in steering-wheel mode (VehiclePhysics::mobileController), checked every
//   frame, so the layout follows the choice whenever it changes (a pause menu's buttons).
//   With tilt steering on (VehiclePhysics::aids) both are hidden; the pedals stay. With
//   `followsControlMode` false the buttons stay whatever the mode (a car without a wheel)
//   and only tilt hides them.
// MobileControlChoice: marks which of two buttons (the steering wheel's and the touch
//   buttons') is the control mode in force, the way a ChoiceGroup marks its options; it reads
//   the package's mode, not the stored choice, so it never shows a choice that is not in use.
// SpeedReadout: writes the speed of the vehicle being driven (the first enabled, shown
//   VehicleController) in km/h, a whole number, into `label`.
// TagCounter: counts the shown objects with `tag` (checkpoints): `label` reads
//   "collected/total", where total is the most ever seen at once and collected how many of
//   them are gone. `hideWhenNone` is hidden while the scene has none at all.
// EngineNote: makes the AudioSource on the same object (an engine loop) follow the revs of
//   the VehicleController there: a pitch that climbs through each of `gearSpeeds` (km/h
//   where the box would shift up) and drops at the shift, louder under throttle. That loop is
//   the note under load; two optional layers round it out: `idleLayer` (a slow idle loop)
//   carries the sound at a standstill and fades as the car gets going or the throttle opens,
//   and `highLayer` (a thin high-revs loop) comes in over the top of each gear's revs.
// NavigationArrow: turns `needle` (about the screen's normal) to point from the active
//   camera's heading toward the nearest shown object with one of `tags`; `content` is hidden
//   while there is no such object, so the panel never points at nothing. With `inTagOrder`
//   the tags are goals in turn: the nearest of the first tag that a shown object has (the
//   next gate while gates are left, then the finish).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text_label.h"

namespace engine {
class AudioSource;
}
class VehicleController;

class MobileControlLayout : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SceneObject>> touchButtons;
    engine::Ref<engine::SceneObject> steeringWheel;
    bool followsControlMode = true;

    void onShow() override { apply(); }
    void onFrame() override { apply(); }

  private:
    void apply();
};

class MobileControlChoice : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> wheelButton;
    engine::Ref<engine::SceneObject> touchButton;

    void onShow() override { apply(); }
    void onFrame() override { apply(); }

  private:
    void apply();
};

class SpeedReadout : public engine::Component {
  public:
    engine::Ref<engine::TextLabel> label;
    void onFrame() override;
};

class TagCounter : public engine::Component {
  public:
    std::string tag;
    engine::Ref<engine::TextLabel> label;
    engine::Ref<engine::SceneObject> hideWhenNone;
    void onFrame() override;

  private:
    int total_ = 0;
};

class EngineNote : public engine::Component {
  public:
    std::vector<float> gearSpeeds{30, 60, 95, 130, 175};
    float idlePitch = 0.7f;
    float topPitch = 1.7f;
    float volume = 0.6f;
    engine::Ref<engine::AudioSource> idleLayer;
    engine::Ref<engine::AudioSource> highLayer;
    void onFrame() override;
    // The revs, 0 (idle) .. 1 (the shift point), at a speed.
    float revs(float kmh) const;

  private:
    uint64_t seenVersion_ = ~uint64_t{0};
    engine::AudioSource* source_ = nullptr;
    const VehicleController* car_ = nullptr;
};

class NavigationArrow : public engine::Component {
  public:
    std::vector<std::string> tags;
    engine::Ref<engine::SceneObject> needle;
    engine::Ref<engine::SceneObject> content;
    bool inTagOrder = false;
    void onFrame() override;
};
