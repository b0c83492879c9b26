// HideWhenEmpty: hides a row of a panel while the label it reads is empty, so a figure that
// does not apply this time (a bonus in a level that gives none) leaves no caption behind.
// Every frame: each of `targets` is shown exactly while `source` holds text.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine

class HideWhenEmpty : public engine::Component {
  public:
    engine::Ref<engine::TextLabel> source;
    std::vector<engine::Ref<engine::SceneObject>> targets;

    void onShow() override { apply(); }
    void onFrame() override { apply(); }

  private:
    void apply();
};
