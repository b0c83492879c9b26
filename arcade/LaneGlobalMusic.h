// LaneGlobalMusic: keeps one music object alive across the arcade scenes. A music object
// created while an earlier one carrying musicTag stays removes itself, so the first plays
// on; of two in one scene's first load, the one created first stays.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace LaneRun {

class LaneGlobalMusic : public engine::Component {
  public:
    std::string musicTag = "Music";
    float instanceTime = 0;  // internal: compared at creation; nothing sets it

    void onCreate() override;
    void onStart() override;

  private:
    bool staying_ = false;  // this object's creation step found no music object before it
};

}  // namespace LaneRun
