// Icon font: the interface's small pictures (arrows, pedals, pause, coin...) are glyphs of the
// Material Design icon font, named here so scene files can say "pause" rather than a code point.
//
// A TextLabel whose font is "icons" holds icon names separated by spaces; iconText() turns
// them into the glyphs' UTF-8 text (an unknown name stays as it is and draws as '?').
// The icon atlases hold exactly the code points of this table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct IconName {
    std::string_view name;
    char32_t codepoint;
};

const std::vector<IconName>& iconTable();
bool isIconFont(std::string_view fontName);
std::string iconText(std::string_view names);
std::vector<std::pair<char32_t, char32_t>> iconCodepoints();

}  // namespace engine
