// LaneSelectButton: gives an interface element the input focus each time its panel is shown.
#pragma once

#include "platform/core/component.h"

namespace LaneRun {

class LaneSelectButton : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> selectedButton;

    void onShow() override;
};

}  // namespace LaneRun
