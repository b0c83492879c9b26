// PixelImage: an RGBA8 picture read back from the renderer, with PNG output and the region
// statistics that render tests check instead of exact images.
//
// Rows are stored top row first (as PNG files and image viewers have them). Regions are
// given as fractions of the picture, origin top-left: {0.25, 0.25, 0.75, 0.75} is the middle
// quarter. Statistics are over whole pixels whose centre lies in the region.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

struct RegionFrac {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // fractions, top-left origin
};

struct RegionStats {
    int pixels = 0;
    float mean[3] = {0, 0, 0};  // 0..255 per channel
    float spread = 0;           // mean absolute deviation from the mean colour, 0..255
    float luminanceMin = 0, luminanceMax = 0;
    // Fraction of pixels farther than the tolerance from the colour asked about.
    float fractionDifferent = 0;
};

class PixelImage {
  public:
    PixelImage() = default;
    PixelImage(int width, int height)
        : width_(width), height_(height), pixels_(size_t(width) * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    Rgba8& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    const Rgba8& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
    // Reverses the row order (GL reads bottom row first).
    void flipRows();

    // `reference` is the colour fractionDifferent compares with; tolerance is per channel.
    RegionStats stats(RegionFrac region, Rgba8 reference = {}, int tolerance = 24) const;
    // How many distinct colours (quantised to 4 bits per channel) the region holds: a blank
    // or flat region has one or two.
    int distinctColors(RegionFrac region) const;

    bool writePng(const std::filesystem::path& path, std::string& error) const;
    static PixelImage readPng(const std::filesystem::path& path, std::string& error);

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba8> pixels_;
};

}  // namespace engine
