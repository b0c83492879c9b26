// Every text a scene shows and every sign a counter can print is drawn as itself, not as '?':
// the atlases hold it and the face has a glyph for it. Run with GS_FONT_DIR set to the page's
// cut-down fonts (test.sh does), this checks that cutting them lost nothing the game draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/gl/font.h"
#include "platform/gl/icon_font.h"

using namespace engine;

namespace {

struct Label {
    std::string where, text, font;
};

std::string str(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void collect(const nlohmann::json& node, const std::string& where, std::vector<Label>& out) {
    if (node.is_object()) {
        if (str(node, "type") == "TextLabel" && node.contains("fields")) {
            const auto& f = node["fields"];
            out.push_back({where, str(f, "text"), str(f, "font")});
        }
        const std::string name = str(node, "name");
        for (const auto& [key, child] : node.items())
            if (child.is_structured())
                collect(child, name.empty() ? where : where + "/" + name, out);
    } else if (node.is_array()) {
        for (const auto& child : node) collect(child, where, out);
    }
}

}  // namespace

TEST(SceneTextGlyphs, EveryTextOfEverySceneAndEveryCounterSignIsDrawn) {
    FontLibrary fonts;
    if (!fonts.atlas("", 24)) GTEST_SKIP() << "no font installed";
    std::vector<Label> labels;
    for (const auto& entry : std::filesystem::directory_iterator("scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        collect(nlohmann::json::parse(in), entry.path().filename().string(), labels);
    }
    ASSERT_GT(labels.size(), 100u);
    // What counters print: scores, money, times, speeds, ratios, percentages and multipliers,
    // in every text face (a counter may use any of them).
    for (const char* face : {"", "bold", "title"})
        labels.push_back({"counters", "0123456789 +-.,:/%$\u00b0xX\u00d7\u20ac", face});
    int checked = 0;
    for (const Label& l : labels) {
        const FontAtlas* atlas = fonts.atlas(l.font, 24);
        ASSERT_NE(atlas, nullptr) << l.where << " (font \"" << l.font << "\")";
        const std::string text = isIconFont(l.font) ? iconText(l.text) : l.text;
        for (char32_t c : decodeUtf8(text)) {
            if (c == U'\n' || c == U' ') continue;
            EXPECT_TRUE(atlas->draws(c))
                << l.where << ": U+" << std::hex << static_cast<unsigned>(c) << " of \"" << l.text
                << "\" (font \"" << l.font << "\")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}
