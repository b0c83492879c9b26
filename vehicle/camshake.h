// camshake: turns its object's rigid-body motion smoothing off for one physics step and on
// again, to settle a camera that shakes after a teleport. Only scene events call update();
// each call runs its own FixShakeDelayed routine.
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"

class camshake : public engine::Component {
  public:
    void update();
    engine::Routine FixShakeDelayed();
};
