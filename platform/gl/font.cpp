/*
 * Turns font files into glyph bitmaps and text into positioned quads, with stb_truetype doing the
 * parsing, packing and rasterising. FontLibrary finds a face by name, builds an atlas per name and
 * whole pixel size, and keeps both for later requests. An atlas packs its characters while it is
 * constructed; after that, measure() and layout() decode UTF-8 and read the stored glyph metrics.
 * forgetUnusedSince() frees atlases that were not requested lately, which ends the life of
 * pointers atlas() gave out for them. The generation counter moves whenever an atlas is added or
 * dropped.
 */
#include "platform/gl/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The rect packer goes first so the glyph packer uses it instead of its fallback.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "platform/core/log.h"
#include "platform/gl/icon_font.h"

namespace engine {

// A parsed font together with the file bytes it was parsed from. stbtt_fontinfo points into those
// bytes instead of copying them, so data must stay unchanged for as long as info is in use.
class FontFace {
  public:
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

struct FontAtlas::Packed {
    stbtt_packedchar pc;
};

namespace {

// The characters every atlas holds, as inclusive ranges.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7E},     {0xA0, 0xFF},     {0x2013, 0x2014}, {0x2018, 0x201D}, {0x2022, 0x2022},
    {0x2026, 0x2026}, {0x20AC, 0x20AC}, {0x2190, 0x2193}, {0x00D7, 0x00D7},
};

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Installed by the setup script (fonts-bebas-neue, fonts-material-design-icons-iconfont).
constexpr const char* kTitleFonts[] = {
    "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf",
    "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf"};
constexpr const char* kIconFonts[] = {
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"};

}  // namespace

// Malformed input does not stop decoding: a byte that cannot start or complete a sequence becomes
// U+FFFD and decoding resumes at the next byte.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        if (extra <= 0) {
            out.push_back(extra == 0 ? c : 0xFFFD);
            ++i;
            continue;
        }
        // The mask strips the length bits of the lead byte. For E2 82 AC, extra is 2 and the mask
        // 0x0F, leaving 2; the next bytes add six bits each, giving 0x82 and then 0x20AC, the euro
        // sign.
        char32_t cp = c & (0x3F >> extra);
        bool bad = i + size_t(extra) >= s.size();  // cut short at the end
        for (int k = 1; k <= extra && !bad; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2)
                bad = true;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Stepping over one byte, not the whole expected length, keeps a good character behind a
        // broken lead: E2 41 gives U+FFFD and then 'A'.
        if (bad) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// With a null face, or glyphs that do not fit a 4096 square, construction ends early without a
// bitmap or glyph table; FontLibrary::atlas() therefore tests ok() before keeping the result.
FontAtlas::FontAtlas(std::shared_ptr<const FontFace> face, float pixelHeight,
                     std::vector<std::pair<char32_t, char32_t>> codepoints)
    : face_(std::move(face)), pixelHeight_(pixelHeight) {
    if (!face_) return;
    if (codepoints.empty()) codepoints.assign(std::begin(kRanges), std::end(kRanges));
    const float scale = stbtt_ScaleForPixelHeight(&face_->info, pixelHeight);
    int a = 0, d = 0, g = 0;
    // The metrics come in font units with y up, so the descent is normally negative; scale turns
    // them into pixels at the size the glyphs are rasterised at.
    stbtt_GetFontVMetrics(&face_->info, &a, &d, &g);
    ascent_ = a * scale;
    descent_ = d * scale;
    lineGap_ = g * scale;

    size_t count = 0;
    for (auto [lo, hi] : codepoints) count += size_t(hi - lo) + 1;
    // Sized once, before the ranges take pointers into it; growing it later would leave them
    // dangling. Overlapping ranges get separate slots: 0xD7 is listed twice in kRanges and so
    // counts twice.
    std::vector<stbtt_packedchar> chars(count);
    std::vector<stbtt_pack_range> ranges;
    size_t at = 0;
    for (auto [lo, hi] : codepoints) {
        stbtt_pack_range r{};
        r.font_size = pixelHeight;
        r.first_unicode_codepoint_in_range = static_cast<int>(lo);
        r.num_chars = static_cast<int>(hi - lo) + 1;
        r.chardata_for_range = chars.data() + at;
        at += size_t(r.num_chars);
        ranges.push_back(r);
    }
    // Place every glyph's box first and rasterise only into a bitmap they all fit in: the
    // smallest square side (a power of two) that holds them.
    stbtt_pack_context probe;
    // The probe has no pixels behind it: gathering the boxes needs just its padding and
    // oversampling settings.
    if (!stbtt_PackBegin(&probe, nullptr, 4096, 4096, 0, 1, nullptr)) return;
    std::vector<stbrp_rect> rects(count);
    const int n = stbtt_PackFontRangesGatherRects(&probe, &face_->info, ranges.data(),
                                                  static_cast<int>(ranges.size()), rects.data());
    stbtt_PackEnd(&probe);
    rects.resize(static_cast<size_t>(n));
    double area = 0;
    for (const stbrp_rect& r : rects) area += double(r.w) * r.h;
    // The glyph area plus 15% for packing waste sets the first side to try. An area of 10000 asks
    // for 11500 pixels, so 64 (4096) is passed over and 128 (16384) is tried first.
    int side = 64;
    while (side < 4096 && double(side) * side < area * 1.15) side *= 2;
    for (; side <= 4096; side *= 2) {
        std::vector<unsigned char> bitmap(size_t(side) * side, 0);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, bitmap.data(), side, side, 0, 1, nullptr)) break;
        // Packing writes positions into the boxes, so each side starts from an untouched copy.
        std::vector<stbrp_rect> placed = rects;
        stbtt_PackFontRangesPackRects(&pack, placed.data(), static_cast<int>(placed.size()));
        const bool fits = std::all_of(placed.begin(), placed.end(),
                                      [](const stbrp_rect& r) { return r.was_packed != 0; });
        if (fits)
            stbtt_PackFontRangesRenderIntoRects(&pack, &face_->info, ranges.data(),
                                                static_cast<int>(ranges.size()), placed.data());
        stbtt_PackEnd(&pack);
        if (!fits) continue;
        width_ = height_ = side;
        coverage_ = std::move(bitmap);
        break;
    }
    if (!ok()) return;
    packed_.resize(count);
    at = 0;
    // Walks the ranges in the order they were laid out in chars, so the running position matches.
    // A character listed twice ends up with its later slot.
    for (auto [lo, hi] : codepoints)
        for (char32_t c = lo; c <= hi; ++c, ++at) {
            packed_[at].pc = chars[at];
            index_[c] = static_cast<int>(at);
        }
}

// Defined here because Packed is a complete type only in this file, and destroying the glyph table
// needs that.
FontAtlas::~FontAtlas() = default;

// A character outside the atlas is shown as '?'. The result is null when the atlas lacks '?' too,
// as a custom character list may.
const FontAtlas::Packed* FontAtlas::glyph(char32_t c) const {
    auto it = index_.find(c);
    if (it == index_.end()) it = index_.find(U'?');
    return it == index_.end() ? nullptr : &packed_[size_t(it->second)];
}

// Asks the font file, not the atlas, so it can be true for a character that was never packed and
// would be drawn as '?'.
bool FontAtlas::hasGlyph(char32_t c) const {
    return face_ && stbtt_FindGlyphIndex(&face_->info, static_cast<int>(c)) != 0;
}

float FontAtlas::advance(char32_t c) const {
    const Packed* p = glyph(c);
    return p ? p->pc.xadvance : 0.f;
}

// Line breaks are skipped, not honoured: "a\nb" measures as wide as "ab". Trailing spaces count
// here, unlike in the widths layout() reports.
float FontAtlas::measure(std::string_view utf8) const {
    float w = 0;
    for (char32_t c : decodeUtf8(utf8))
        if (c != U'\n' && c != U'\r') w += advance(c);
    return w;
}

TextLayout FontAtlas::layout(std::string_view utf8, float boxW, float boxH, TextAlignment alignment,
                             bool wrap) const {
    TextLayout out;
    if (!ok()) return out;
    const std::u32string text = decodeUtf8(utf8);

    // Break into lines: hard breaks, then greedy word wrap.
    std::vector<std::u32string> lines;
    std::u32string para;
    // Ends the current paragraph and adds its lines. An empty paragraph still adds one empty line,
    // which keeps blank lines in the height.
    auto flushParagraph = [&] {
        if (!wrap || boxW <= 0) {
            lines.push_back(para);
            para.clear();
            return;
        }
        std::u32string line;
        float lineW = 0;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            size_t j = i;
            while (j < para.size() && isSpace(para[j])) ++j;
            size_t k = j;
            while (k < para.size() && !isSpace(para[k])) ++k;
            std::u32string spaces = para.substr(i, j - i), word = para.substr(j, k - j);
            float sw = 0, ww = 0;
            for (char32_t c : spaces) sw += advance(c);
            for (char32_t c : word) ww += advance(c);
            // With a box of 50, words of 30 and a space of 5, the second word would reach 65, so
            // it starts a new line and the space before it is dropped. The first word is exempt
            // through `any`, and a word wider than the box is never split. The 0.01 absorbs float
            // rounding when text fits exactly.
            if (any && lineW + sw + ww > boxW + 0.01f) {
                lines.push_back(line);
                line = word;
                lineW = ww;
            } else {
                line += spaces;
                line += word;
                lineW += sw + ww;
            }
            any = any || !word.empty();
            i = k;
        }
        lines.push_back(line);
        para.clear();
    };
    for (char32_t c : text) {
        if (c == U'\r') continue;
        if (c == U'\n')
            flushParagraph();
        else
            para.push_back(c);
    }
    flushParagraph();

    const float lh = lineHeight();
    out.height = lines.size() * lh - lineGap_;
    // Needs the enum to run row by row with three columns each: 5 gives column 2 and row 1, right
    // and middle.
    const int col = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(alignment) / 3;  // 0 upper, 1 middle, 2 lower
    // Text taller than the box gives a negative top unless upper-aligned: height 30 in a box of 20
    // starts at -5 when centred.
    const float top = row == 0 ? 0.f : row == 1 ? (boxH - out.height) * 0.5f : boxH - out.height;
    for (size_t li = 0; li < lines.size(); ++li) {
        float w = 0;
        for (char32_t c : lines[li]) w += advance(c);
        // Trailing spaces do not push a centred or right-aligned line.
        float trail = 0;
        for (size_t k = lines[li].size(); k > 0 && isSpace(lines[li][k - 1]); --k)
            trail += advance(lines[li][k - 1]);
        const float visible = w - trail;
        out.lineWidths.push_back(visible);
        out.width = std::max(out.width, visible);
        float x = col == 0 ? 0.f : col == 1 ? (boxW - visible) * 0.5f : boxW - visible;
        x = std::round(x);
        const float baseline = std::round(top + ascent_ + li * lh);  // from the box top, y down
        for (char32_t c : lines[li]) {
            const Packed* p = glyph(c);
            if (!p) continue;
            stbtt_aligned_quad q;
            // The pen x keeps its fraction from glyph to glyph while stb snaps each quad to whole
            // pixels. With py at 0, the quad's y values are relative to the baseline, y down.
            float px = x, py = 0;
            stbtt_GetPackedQuad(&p->pc, width_, height_, 0, &px, &py, &q, 1);
            x = px;
            // Comes after the pen has moved, so spaces and empty glyphs take up width without
            // producing a quad.
            if (isSpace(c) || q.x1 <= q.x0) continue;
            GlyphQuad g;
            g.x0 = q.x0;
            g.x1 = q.x1;
            // Flips to y up from the box bottom: with a box of 40, a baseline at 30 and q.y1 of 2,
            // the bottom edge lands at 8.
            g.y0 = boxH - (baseline + q.y1);  // glyph bottom, y up
            g.y1 = boxH - (baseline + q.y0);  // glyph top
            g.u0 = q.s0;
            g.u1 = q.s1;
            // The texture rows are not flipped along with y: v0 belongs to the glyph's top edge,
            // y1, and v1 to its bottom edge, y0.
            g.v0 = q.t0;
            g.v1 = q.t1;
            out.quads.push_back(g);
        }
    }
    return out;
}

// Tries candidate files in order and takes the first that parses, so files in GS_FONT_DIR come
// before the installed ones. Results are kept under the name as spelled, so "Title" and "title"
// are separate entries.
std::shared_ptr<const FontFace> FontLibrary::face(std::string_view name) {
    if (auto it = faces_.find(name); it != faces_.end()) return it->second;
    std::vector<std::filesystem::path> candidates;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool bold = lower.find("bold") != std::string::npos || lower == "title";
    if (const char* dir = std::getenv("GS_FONT_DIR")) {
        if (!name.empty())
            candidates.push_back(std::filesystem::path(dir) / (std::string(name) + ".ttf"));
        candidates.push_back(std::filesystem::path(dir) /
                             (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"));
    }
    if (lower == "title")
        for (const char* p : kTitleFonts) candidates.push_back(p);
    if (lower == "icons") {
        for (const char* p : kIconFonts) candidates.push_back(p);
    }
#ifdef GS_DEFAULT_BOLD_FONT
    if (bold) candidates.push_back(GS_DEFAULT_BOLD_FONT);
#endif
#ifdef GS_DEFAULT_FONT
    candidates.push_back(GS_DEFAULT_FONT);
#endif
    candidates.push_back(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                              : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::shared_ptr<FontFace> f;
    for (const auto& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        auto face = std::make_shared<FontFace>();
        face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The empty check goes first because stb reads the header bytes without knowing the
        // length. A file that fails here just passes the turn to the next candidate.
        if (face->data.empty() ||
            !stbtt_InitFont(&face->info, face->data.data(),
                            stbtt_GetFontOffsetForIndex(face->data.data(), 0)))
            continue;
        f = face;
        break;
    }
    if (!f && !warned_) {
        warned_ = true;
        log::error(
            "fonts: no font file found (install fonts-dejavu-core or set GS_FONT_DIR); text is not "
            "drawn");
    }
    // A failed search is stored as null too, so the disk is not searched again for that name.
    faces_.emplace(std::string(name), f);
    return f;
}

// Each request stamps the atlas with the current frame. A caller that holds on to the pointer
// without asking again does not refresh the stamp, and forgetUnusedSince() may then free the
// atlas.
const FontAtlas* FontLibrary::atlas(std::string_view fontName, float pixelHeight) {
    // Rounding lets close sizes share one atlas: 12.6 and 13.2 both use 13, and anything above 256
    // uses 256.
    const int px = std::clamp(static_cast<int>(std::lround(pixelHeight)), 4, 256);
    auto key = std::make_pair(std::string(fontName), px);
    if (auto it = atlases_.find(key); it != atlases_.end()) {
        it->second.lastUsed = frame_;
        return it->second.atlas.get();
    }
    auto f = face(fontName);
    if (!f) return nullptr;
    auto a = std::make_unique<FontAtlas>(
        f, static_cast<float>(px),
        isIconFont(fontName) ? iconCodepoints() : std::vector<std::pair<char32_t, char32_t>>{});
    if (!a->ok()) return nullptr;
    ++generation_;
    const FontAtlas* raw = a.get();
    atlases_.emplace(std::move(key), Entry{std::move(a), frame_});
    return raw;
}

// Frees the pixels but keeps the atlas's size and glyph table. The swap is what returns the
// memory; clear() would keep the capacity.
void FontLibrary::releaseCoverage(const FontAtlas& atlas) {
    for (auto& [key, e] : atlases_)
        if (e.atlas.get() == &atlas) {
            std::vector<unsigned char>().swap(e.atlas->coverage_);
            return;
        }
}

// Drops atlases last requested before `frame`: with 10, a stamp of 9 goes and 10 stays. The
// callback runs while the atlas is still alive and must not keep the reference. However many go,
// the generation moves once.
size_t FontLibrary::forgetUnusedSince(uint64_t frame,
                                      const std::function<void(const FontAtlas&)>& dropping) {
    size_t dropped = 0;
    for (auto it = atlases_.begin(); it != atlases_.end();) {
        if (it->second.lastUsed >= frame) {
            ++it;
            continue;
        }
        if (dropping) dropping(*it->second.atlas);
        it = atlases_.erase(it);
        ++dropped;
    }
    if (dropped) ++generation_;
    return dropped;
}

}  // namespace engine
