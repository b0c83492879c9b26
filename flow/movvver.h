// movvver: turns its object 0.7 degrees about its own up axis every frame (so the turning
// speed follows the frame rate).
#pragma once

#include "platform/core/component.h"

class movvver : public engine::Component {
  public:
    void onFrame() override;
};
