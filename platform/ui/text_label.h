// TextLabel: a line (or lines) of text on the interface.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class TextLabel : public Component {
  public:
    std::string text;
    Color color = Color::black();
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
    std::string font;  // font asset name, empty for the default
};

}  // namespace engine
