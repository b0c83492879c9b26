/*
 * Turns space-separated icon names into UTF-8 text and lists the code points needed to draw it.
 * Both jobs read the same table, so a name added there is at once recognised in text and included
 * in the code point list. Text conversion takes one word at a time, looks it up by exact,
 * case-sensitive match and encodes the code point found.
 */
#include "platform/gl/icon_font.h"

#include <algorithm>

namespace engine {

const std::vector<IconName>& iconTable() {
    // Built on the first call and shared from then on. Names are views of string literals, so they
    // stay valid. Two names may share a code point, as "next" and "skip" do with 0xE044.
    static const std::vector<IconName> table = {
        {"left", 0xE5CB},      {"right", 0xE5CC},      {"up", 0xE5CE},
        {"down", 0xE5CF},      {"arrow_left", 0xE5C4}, {"arrow_right", 0xE5C8},
        {"arrow_up", 0xE5D8},  {"arrow_down", 0xE5DB}, {"pause", 0xE034},
        {"play", 0xE037},      {"home", 0xE88A},       {"restart", 0xE5D5},
        {"replay", 0xE042},    {"next", 0xE044},       {"lock", 0xE897},
        {"lock_open", 0xE898}, {"coin", 0xE263},       {"music", 0xE405},
        {"music_off", 0xE440}, {"sound", 0xE050},      {"sound_off", 0xE04F},
        {"check", 0xE5CA},     {"close", 0xE5CD},      {"star", 0xE838},
        {"car", 0xE531},       {"navigation", 0xE55D}, {"flag", 0xE153},
        {"timer", 0xE425},     {"cart", 0xE8CC},       {"exit", 0xE879},
        {"settings", 0xE8B8},  {"garage", 0xE869},     {"touch", 0xE913},
        {"gamepad", 0xE30F},   {"speed", 0xE9E4},      {"fast_forward", 0xE01F},
        {"skip", 0xE044},      {"back", 0xE5C4},       {"shop", 0xE8D1},
        {"trophy", 0xE8E9},    {"gas", 0xE546},        {"brake", 0xE14C},
        {"handbrake", 0xE033}, {"link", 0xE157},       {"privacy", 0xE32A},
        {"rate", 0xE83A},      {"apps", 0xE5C3},       {"quit", 0xE8AC},
        {"wheel", 0xE52E},     {"checkpoint", 0xE55F}, {"drift", 0xE86A},
        {"level", 0xE55B},     {"walk", 0xE536},       {"cash", 0xE53E},
    };
    return table;
}

bool isIconFont(std::string_view fontName) {
    return fontName == "icons";
}

namespace {
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0xE034 ("pause") becomes EE 80 B4.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string iconText(std::string_view names) {
    std::string out;
    size_t i = 0;
    while (i < names.size()) {
        if (names[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = names.find(' ', i);
        if (j == std::string_view::npos) j = names.size();
        const std::string_view word = names.substr(i, j - i);
        const auto& t = iconTable();
        auto it =
            std::find_if(t.begin(), t.end(), [&](const IconName& n) { return n.name == word; });
        // The separator goes in only once something has been written, so leading, trailing and
        // repeated spaces vanish: "  pause   foo " gives the pause glyph, one space and "foo".
        if (!out.empty()) out += ' ';
        if (it != t.end())
            appendUtf8(out, it->codepoint);
        else
            out += word;
        i = j;
    }
    return out;
}

std::vector<std::pair<char32_t, char32_t>> iconCodepoints() {
    // Space separates the icons and '?' stands in for unknown names, so both are needed beside the
    // table's glyphs. Each pair is an inclusive range of one code point.
    std::vector<std::pair<char32_t, char32_t>> out = {{U' ', U' '}, {U'?', U'?'}};
    std::vector<char32_t> cps;
    for (const IconName& n : iconTable()) cps.push_back(n.codepoint);
    std::sort(cps.begin(), cps.end());
    // unique() drops only neighbouring equals, so the sort must come first.
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    for (char32_t c : cps) out.push_back({c, c});
    return out;
}

}  // namespace engine
