// LaneGlobalMusic: keeps one music object alive across the arcade scenes. A music object
// created while another one carrying musicTag exists removes itself, so the first plays on.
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
};

}  // namespace LaneRun
