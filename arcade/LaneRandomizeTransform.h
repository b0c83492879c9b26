// LaneRandomizeTransform: gives each copy its own look at start: random local Euler angles
// and scale within the ranges (x = least, y = most, both included), and one colour from
// colorList for every renderer on the object and its children. With uniformScale the three
// scale axes share the x range, but each still draws its own value.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace LaneRun {

class LaneRandomizeTransform : public engine::Component {
  public:
    engine::Vec2 rotationRangeX{0, 360};
    engine::Vec2 rotationRangeY{0, 360};
    engine::Vec2 rotationRangeZ{0, 360};
    engine::Vec2 scaleRangeX{1, 1.3f};
    engine::Vec2 scaleRangeY{1, 1.3f};
    engine::Vec2 scaleRangeZ{1, 1.3f};
    bool uniformScale = true;
    std::vector<engine::Color> colorList;

    void onStart() override;
};

}  // namespace LaneRun
