// Fonts: TrueType faces rasterised with stb_truetype into glyph atlases, and text layout.
//
// A FontAtlas holds one face at one pixel height: a single-channel coverage bitmap with the
// printable ASCII and Latin-1 letters and a few punctuation marks; other characters draw as
// '?'. layout() places a UTF-8 text in a box the way interface labels need it: lines split at
// '\n', words wrapped to the box width (a word longer than the box stands on its own line),
// the block aligned by the label's alignment. Layout coordinates are pixels relative to the
// box's bottom-left corner, y up; text may overflow the box vertically.
//
// FontLibrary finds the faces: the default face (empty name) and "bold" are the DejaVu Sans
// fonts the setup installs; "title" is the display face for headings (Bebas Neue, falling back
// to DejaVu Sans Bold); "icons" is the Material Design icon font, whose atlases hold the glyphs
// of icon_font.h instead of letters. GS_FONT_DIR, when set, is searched first for <name>.ttf.
//
// Memory: an atlas's bitmap is needed only until the renderer has its own copy, so
// releaseCoverage() frees it (the layout data stays). Every atlas is stamped with the frame it
// was last asked for (setFrame()); forgetUnusedSince() drops the ones not asked for since a
// frame, so the sizes a scene no longer draws do not pile up over a session.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text_label.h"

namespace engine {

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y up
    float u0, v0, u1, v1;  // atlas coordinates; v0 is the glyph's top
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<float> lineWidths;
    float width = 0;   // widest line
    float height = 0;  // from the first line's top to the last line's bottom
};

class FontFace;

class FontAtlas {
  public:
    // codepoints: the characters to hold, as inclusive ranges; empty for the text set.
    FontAtlas(std::shared_ptr<const FontFace> face, float pixelHeight,
              std::vector<std::pair<char32_t, char32_t>> codepoints = {});
    ~FontAtlas();

    bool ok() const { return width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Empty once released.
    const std::vector<unsigned char>& coverage() const { return coverage_; }
    float pixelHeight() const { return pixelHeight_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    float ascent() const { return ascent_; }

    // Whether the face has a glyph of its own for c (not the missing-glyph box).
    bool hasGlyph(char32_t c) const;
    // Whether c is drawn as itself: the atlas holds it and the face has a glyph for it
    // (anything else is drawn as '?').
    bool draws(char32_t c) const { return index_.count(c) != 0 && hasGlyph(c); }
    // Width of one line of text (no line breaks considered).
    float measure(std::string_view utf8) const;
    TextLayout layout(std::string_view utf8, float boxWidth, float boxHeight,
                      TextAlignment alignment, bool wrap = true) const;

  private:
    friend class FontLibrary;
    struct Packed;
    const Packed* glyph(char32_t c) const;
    float advance(char32_t c) const;

    std::shared_ptr<const FontFace> face_;
    float pixelHeight_;
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> coverage_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::vector<Packed> packed_;
    std::map<char32_t, int> index_;
};

class FontLibrary {
  public:
    // The atlas of a face at a pixel height (rounded to whole pixels, within 4..256); nullptr
    // when no font file can be read (the error is logged once).
    const FontAtlas* atlas(std::string_view fontName, float pixelHeight);
    // Changes to the atlases since the last call (the renderer re-uploads those).
    size_t generation() const { return generation_; }

    // The frame that atlas() stamps on the atlases it hands out.
    void setFrame(uint64_t frame) { frame_ = frame; }
    // Frees the atlas's bitmap (once it is uploaded); its glyph layout stays.
    void releaseCoverage(const FontAtlas& atlas);
    // Drops every atlas not asked for since `frame`; `dropping` sees each one first (the
    // renderer frees its texture). Returns how many went.
    size_t forgetUnusedSince(uint64_t frame,
                             const std::function<void(const FontAtlas&)>& dropping = {});
    size_t atlasCount() const { return atlases_.size(); }

  private:
    struct Entry {
        std::unique_ptr<FontAtlas> atlas;
        uint64_t lastUsed = 0;
    };
    std::shared_ptr<const FontFace> face(std::string_view name);
    std::map<std::string, std::shared_ptr<const FontFace>, std::less<>> faces_;
    std::map<std::pair<std::string, int>, Entry> atlases_;
    uint64_t frame_ = 0;
    bool warned_ = false;
    size_t generation_ = 0;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace engine
