// Shared pieces of the render tests of the game's own scenes: one offscreen renderer for the
// whole program (a context costs more than a frame), the game set up from the real build
// list, and region helpers that read an interface element's place from its layout rect, so a
// check follows the scene's data instead of hard-coded pixels.
#pragma once

#include <gtest/gtest.h>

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

// Puts the process-wide selections and settings the scenes share back to their start.
void resetProcess();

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

}  // namespace rendertest
