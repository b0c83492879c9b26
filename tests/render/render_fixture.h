// Shared pieces of the render tests of the game's own scenes: one offscreen renderer for the
// whole program (a context costs more than a frame), the game set up from the real build
// list, and region helpers that read an interface element's place from its layout rect, so a
// check follows the scene's data instead of hard-coded pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/window_mode.h"
#include "platform/core/engine.h"
#include "platform/gl/pixel_image.h"
#include "platform/window/offscreen.h"

namespace rendertest {

// Small pictures keep the software rasteriser quick; text is still a dozen pixels high.
constexpr int kLongSide = 640;
constexpr int kShortSide = 360;
constexpr double kDt = 1.0 / 64;

engine::OffscreenRenderer& shots();

#define REQUIRE_OFFSCREEN()                                                             \
    do {                                                                                \
        if (!::rendertest::shots().ok()) GTEST_SKIP() << ::rendertest::shots().error(); \
    } while (0)

std::filesystem::path buildList();
app::GameSetup setupFor(const std::string& scene);

// Runs one frame of the engine at the picture's size, then draws it.
engine::PixelImage frame(engine::Engine& e, double dt = kDt);
// Runs `count` frames and draws only the last.
engine::PixelImage frames(engine::Engine& e, int count, double dt = kDt);
// Keeps the picture under build/.../test-output/render for a person to look at.
void keep(const engine::PixelImage& img, const std::string& name);

// The picture region an interface element covers (the object at `path` with a UiRect).
engine::RegionFrac regionOf(engine::Engine& e, const std::string& path);
// Share of the region's pixels within `tolerance` of `colour` on every channel.
float share(const engine::PixelImage& img, engine::RegionFrac region, engine::Rgba8 colour,
            int tolerance = 40);
// Share of the region's pixels where green clearly leads (grass), and where the pixel is a
// dark, nearly colourless grey (asphalt).
float grassShare(const engine::PixelImage& img, engine::RegionFrac region);
float asphaltShare(const engine::PixelImage& img, engine::RegionFrac region);
// Not blank: many colours and a real spread of brightness.
bool looksDrawn(const engine::PixelImage& img, std::string& why);

std::string describe(const engine::RegionStats& s);

// Share of the region's pixels that pass `test`.
template <class Test>
float shareWhere(const engine::PixelImage& img, engine::RegionFrac r, Test test) {
    auto px = [](float f, int n) {
        return std::clamp(static_cast<int>(f * static_cast<float>(n)), 0, n);
    };
    const int x0 = px(r.x0, img.width()), x1 = px(r.x1, img.width());
    const int y0 = px(r.y0, img.height()), y1 = px(r.y1, img.height());
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) hits += test(img.at(x, y)) ? 1 : 0;
    return all == 0 ? 0.f : static_cast<float>(hits) / static_cast<float>(all);
}

// Where a world point lands in the picture (fractions, origin top-left) through the active
// camera; false when it is behind the camera or outside the picture.
bool projected(engine::Engine& e, const engine::PixelImage& img, engine::Vec3 world,
               engine::Vec2& at);
// A square region of `half` (picture fractions of the height) around a point.
engine::RegionFrac around(const engine::PixelImage& img, engine::Vec2 at, float half);

}  // namespace rendertest
