/*
 * Measures regions of an RGBA picture and moves pictures to and from PNG files. Both measuring
 * methods first turn the fractional region into a pixel box, then walk it row by row, ignoring
 * alpha. The file methods report failure through their error text, which they leave untouched on
 * success.
 */
#include "platform/gl/pixel_image.h"

#include <algorithm>
#include <cmath>
#include <set>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

namespace {

struct PixelBox {
    int x0, y0, x1, y1;  // half-open
};

PixelBox toPixels(RegionFrac r, int w, int h) {
    // Rounding the edges selects pixels by their centres: on a width of 10, 0.25 to 0.75 gives 3
    // to 8, that is pixels 3 to 7. Clamping keeps regions that reach outside the picture within
    // its bounds.
    auto px = [](float f, int n) { return std::clamp(static_cast<int>(std::lround(f * n)), 0, n); };
    // Taking min and max lets a region be given with its corners in either order.
    PixelBox b{px(std::min(r.x0, r.x1), w), px(std::min(r.y0, r.y1), h),
               px(std::max(r.x0, r.x1), w), px(std::max(r.y0, r.y1), h)};
    return b;
}

float luminance(const Rgba8& p) {
    return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
}

}  // namespace

void PixelImage::flipRows() {
    // Swaps rows from the outside in; stopping at half the height keeps them from being swapped
    // back, and an odd middle row stays put.
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(pixels_.begin() + ptrdiff_t(y) * width_,
                         pixels_.begin() + ptrdiff_t(y + 1) * width_,
                         pixels_.begin() + ptrdiff_t(height_ - 1 - y) * width_);
}

RegionStats PixelImage::stats(RegionFrac region, Rgba8 reference, int tolerance) const {
    RegionStats s;
    const PixelBox b = toPixels(region, width_, height_);
    double sum[3] = {0, 0, 0};
    int different = 0;
    // The extremes start reversed so that the first pixel replaces both.
    s.luminanceMin = 255;
    s.luminanceMax = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgba8& p = at(x, y);
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
            const float l = luminance(p);
            s.luminanceMin = std::min(s.luminanceMin, l);
            s.luminanceMax = std::max(s.luminanceMax, l);
            // One channel beyond the tolerance is enough, and a difference of exactly the
            // tolerance still matches.
            if (std::abs(p.r - reference.r) > tolerance ||
                std::abs(p.g - reference.g) > tolerance || std::abs(p.b - reference.b) > tolerance)
                ++different;
            ++s.pixels;
        }
    // An empty region returns zeros here, before the divisions by the pixel count.
    if (s.pixels == 0) {
        s.luminanceMin = 0;
        return s;
    }
    for (int c = 0; c < 3; ++c) s.mean[c] = static_cast<float>(sum[c] / s.pixels);
    double dev = 0;
    // A second pass is needed because deviations are measured from the finished mean.
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgba8& p = at(x, y);
            dev += (std::fabs(p.r - s.mean[0]) + std::fabs(p.g - s.mean[1]) +
                    std::fabs(p.b - s.mean[2])) /
                   3.0;
        }
    s.spread = static_cast<float>(dev / s.pixels);
    s.fractionDifferent = static_cast<float>(different) / s.pixels;
    return s;
}

int PixelImage::distinctColors(RegionFrac region) const {
    const PixelBox b = toPixels(region, width_, height_);
    std::set<int> seen;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgba8& p = at(x, y);
            // Packs the top four bits of each channel into a 12-bit key: red values 16 and 31 fall
            // together, 15 and 16 apart.
            seen.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
        }
    return static_cast<int>(seen.size());
}

bool PixelImage::writePng(const std::filesystem::path& path, std::string& error) const {
    if (empty()) {
        error = "nothing to write: the picture is empty";
        return false;
    }
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!stbi_write_png(path.string().c_str(), width_, height_, 4, data(), width_ * 4)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

PixelImage PixelImage::readPng(const std::filesystem::path& path, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever channels the file has, which matches the four bytes per
    // pixel copied below.
    unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!px) {
        error = "cannot read " + path.string() + ": " +
                (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return {};
    }
    PixelImage img(w, h);
    std::copy(px, px + size_t(w) * h * 4, img.data());
    stbi_image_free(px);
    return img;
}

}  // namespace engine
