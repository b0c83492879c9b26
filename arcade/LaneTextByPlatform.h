// LaneTextByPlatform: words the start prompt for the device the game runs on: computers get
// computerText, phones mobileText, consoles consoleText. Any other platform (the editor among
// them) leaves the label as the scene has it.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace LaneRun {

class LaneTextByPlatform : public engine::Component {
  public:
    std::string computerText = "CLICK TO START";
    std::string mobileText = "TAP TO START";
    std::string consoleText = "PRESS 'A' TO START";

    void onStart() override;
};

}  // namespace LaneRun
