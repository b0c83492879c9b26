// Text layout, picture letterboxing and procedural textures: the renderer's CPU side.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gl/font.h"
#include "platform/gl/icon_font.h"
#include "platform/gl/picture_layout.h"
#include "platform/gl/procedural_textures.h"

using namespace engine;

namespace {

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box inkBox(const TextLayout& t) {
    Box b;
    for (const GlyphQuad& q : t.quads) {
        b.x0 = std::min(b.x0, q.x0);
        b.y0 = std::min(b.y0, q.y0);
        b.x1 = std::max(b.x1, q.x1);
        b.y1 = std::max(b.y1, q.y1);
    }
    return b;
}

class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        atlas = fonts.atlas("", 20);
        if (!atlas) GTEST_SKIP() << "no font installed";
    }
    FontLibrary fonts;
    const FontAtlas* atlas = nullptr;
};

TEST_F(TextLayoutTest, AlignmentPlacesTheTextInTheBox) {
    const float W = 400, H = 200;
    for (int a = 0; a < 9; ++a) {
        const Box b = inkBox(atlas->layout("Speed 120", W, H, static_cast<TextAlignment>(a)));
        const int col = a % 3, row = a / 3;  // row 0 is the upper edge, y runs up
        const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
        const float wantX[] = {b.x0, cx, b.x1}, targetX[] = {0, W / 2, W};
        const float wantY[] = {b.y1, cy, b.y0}, targetY[] = {H, H / 2, 0};
        EXPECT_NEAR(wantX[col], targetX[col], 5) << a;
        EXPECT_NEAR(wantY[row], targetY[row], 25) << a;
        EXPECT_LE(b.x1, W + 0.5f) << a;
    }
}

TEST_F(TextLayoutTest, LinesBreakAtNewlinesAndWrapAtTheBoxWidth) {
    const float word = atlas->measure("three");
    struct Case {
        const char* text;
        float width;
        size_t lines;
    };
    const Case cases[] = {
        {"one two three", 1000, 1},
        {"one two three", word + 1, 3},
        {"one\ntwo", 1000, 2},
        {"averyveryverylongword tail", word, 2},  // too long for the box: on its own line
        {"", 100, 1},
    };
    for (const Case& c : cases) {
        const TextLayout t = atlas->layout(c.text, c.width, 100, TextAlignment::UpperLeft);
        EXPECT_EQ(t.lineWidths.size(), c.lines) << c.text;
    }
    // Wrapped lines stack downwards by the line height.
    const TextLayout two = atlas->layout("a\nb", 100, 100, TextAlignment::UpperLeft);
    ASSERT_EQ(two.quads.size(), 2u);
    EXPECT_NEAR(two.quads[0].y0 - two.quads[1].y0, atlas->lineHeight(), 1.5f);
}

TEST_F(TextLayoutTest, UnknownCharactersDrawAsQuestionMarksAndUtf8Decodes) {
    EXPECT_EQ(atlas->layout("\xE4\xB8\xAD", 100, 50, TextAlignment::UpperLeft).quads.size(),
              1u);  // a CJK sign
    EXPECT_FLOAT_EQ(atlas->measure("\xE4\xB8\xAD"), atlas->measure("?"));
    EXPECT_EQ(decodeUtf8("caf\xC3\xA9"), U"caf\u00e9");
    EXPECT_EQ(decodeUtf8("a\xFF"
                         "b"),
              U"a\uFFFDb");
    EXPECT_EQ(decodeUtf8("\xC3"), U"\uFFFD");  // cut short
    // Spaces take room but draw nothing.
    EXPECT_GT(atlas->measure("a b"), atlas->measure("ab"));
    EXPECT_EQ(atlas->layout("a b", 100, 50, TextAlignment::UpperLeft).quads.size(), 2u);
}

TEST_F(TextLayoutTest, SizesShareAtlasesByWholePixels) {
    EXPECT_EQ(fonts.atlas("", 20.2f), atlas);
    const FontAtlas* big = fonts.atlas("", 60);
    ASSERT_NE(big, nullptr);
    EXPECT_NEAR(big->measure("Garage") / atlas->measure("Garage"), 3, 0.2);
    EXPECT_NE(fonts.atlas("bold", 20), atlas);
}

// The renderer frees an atlas's bitmap once uploaded and forgets the sizes a scene no longer
// draws: the layout must not change with either, and a forgotten size comes back when asked.
TEST_F(TextLayoutTest, ReleasedAndForgottenAtlasesLayOutTheSame) {
    const TextLayout before =
        atlas->layout("Level 3\nCOMPLETE", 300, 100, TextAlignment::MiddleCenter);
    ASSERT_FALSE(atlas->coverage().empty());
    fonts.releaseCoverage(*atlas);
    EXPECT_TRUE(atlas->coverage().empty());
    const TextLayout released =
        atlas->layout("Level 3\nCOMPLETE", 300, 100, TextAlignment::MiddleCenter);
    ASSERT_EQ(released.quads.size(), before.quads.size());
    for (size_t i = 0; i < before.quads.size(); ++i) {
        EXPECT_EQ(released.quads[i].x0, before.quads[i].x0) << i;
        EXPECT_EQ(released.quads[i].u1, before.quads[i].u1) << i;
    }

    // Frame 10 asks for 20 px; frame 20 for 30 px only: forgetting what frame 20 did not ask
    // for drops 20 px and keeps 30 px.
    fonts.setFrame(10);
    fonts.atlas("", 20);
    fonts.setFrame(20);
    const FontAtlas* kept = fonts.atlas("", 30);
    std::vector<const FontAtlas*> dropped;
    EXPECT_EQ(fonts.forgetUnusedSince(20, [&](const FontAtlas& a) { dropped.push_back(&a); }), 1u);
    EXPECT_EQ(dropped, std::vector<const FontAtlas*>{atlas});
    EXPECT_EQ(fonts.atlasCount(), 1u);
    EXPECT_EQ(fonts.atlas("", 30), kept);
    const FontAtlas* again = fonts.atlas("", 20);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->coverage().empty());
    EXPECT_EQ(
        again->layout("Level 3\nCOMPLETE", 300, 100, TextAlignment::MiddleCenter).quads.size(),
        before.quads.size());
}

TEST(PictureLayout, FillsAScreenHeldTheGamesWayAndLetterboxesOtherwise) {
    struct Case {
        int w, h;
        float aspect;
        PixelRect want;
    };
    const float land = pictureAspect(ScreenOrientation::LandscapeLeft);
    const float port = pictureAspect(ScreenOrientation::Portrait);
    const Case cases[] = {
        {1280, 720, land, {0, 0, 1280, 720}},
        {1000, 1000, land, {0, 218, 1000, 563}},  // bars above and below
        {1280, 720, port, {437, 0, 405, 720}},    // portrait in a landscape window: side bars
        {405, 720, port, {0, 0, 405, 720}},
        {0, 720, land, {0, 0, 0, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letterbox(c.w, c.h, c.aspect), c.want) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(pictureAspect(ScreenOrientation::AutoRotation), land);

    // A screen held the game's way is filled, whatever its shape; held the other way the
    // picture is letterboxed.
    const struct {
        int w, h;
        ScreenOrientation o;
        PixelRect want;
    } fits[] = {
        {1600, 720, ScreenOrientation::LandscapeLeft, {0, 0, 1600, 720}},  // 20:9
        {960, 720, ScreenOrientation::LandscapeRight, {0, 0, 960, 720}},   // 4:3
        {720, 1560, ScreenOrientation::Portrait, {0, 0, 720, 1560}},       // 9:19.5
        {1000,
         1000,
         ScreenOrientation::AutoRotation,
         {0, 0, 1000, 1000}},                                          // square counts as landscape
        {1280, 720, ScreenOrientation::Portrait, {437, 0, 405, 720}},  // turned the other way
        {0, 0, ScreenOrientation::Portrait, {0, 0, 0, 0}},
    };
    for (const auto& f : fits) EXPECT_EQ(fitPicture(f.w, f.h, f.o), f.want) << f.w << "x" << f.h;
    int w = 0, h = 0;
    pictureSize(ScreenOrientation::PortraitUpsideDown, 1280, 720, w, h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
}

TEST(ProceduralTextures, EveryNameMakesAPatternAndUnknownNamesNone) {
    for (std::string_view name : proceduralTextureNames()) {
        const TexturePixels t = proceduralTexture(name);
        ASSERT_GT(t.size, 0) << name;
        ASSERT_EQ(t.rgba.size(), size_t(t.size) * t.size * 4) << name;
        // Not one flat colour: a texture that shows nothing is a bug.
        bool varies = false;
        for (size_t i = 4; i < t.rgba.size() && !varies; ++i) varies = t.rgba[i] != t.rgba[i % 4];
        EXPECT_TRUE(varies) << name;
    }
    EXPECT_EQ(proceduralTexture("CHECKER").rgba, proceduralTexture("checker").rgba);
    EXPECT_TRUE(proceduralTexture("no-such-texture").empty());
    EXPECT_TRUE(proceduralTexture("").empty());
}

}  // namespace

TEST(FontFaces, EveryNamedIconHasItsOwnGlyphAndTitlesUseTheDisplayFace) {
    FontLibrary fonts;
    const FontAtlas* icons = fonts.atlas("icons", 32);
    const FontAtlas* text = fonts.atlas("", 32);
    const FontAtlas* title = fonts.atlas("title", 32);
    if (!icons || !text || !title) GTEST_SKIP() << "fonts not installed";
    for (const IconName& n : iconTable()) EXPECT_TRUE(icons->hasGlyph(n.codepoint)) << n.name;
    const std::string pause = iconText("pause");
    ASSERT_EQ(decodeUtf8(pause), std::u32string(1, U'\xE034'));
    EXPECT_GT(icons->layout(pause, 100, 100, TextAlignment::MiddleCenter).quads.size(), 0u);
    EXPECT_EQ(iconText("pause nosuchicon"), pause + " nosuchicon");
    // The display face is narrower than the text face for the same line.
    EXPECT_LT(title->measure("GEARSHIFT"), text->measure("GEARSHIFT") * 0.9f);
}
