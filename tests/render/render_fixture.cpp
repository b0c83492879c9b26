/*
 * Drives an engine through its frames, draws the result offscreen and measures the picture. A test
 * builds a setup, steps the engine with frame or frames, then passes the returned image to the
 * measuring helpers. Regions are fractions with a top-left origin, so regionOf, projected and
 * around give places that the share functions can read at either orientation. The renderer behind
 * shots is shared state, and it is prepared before each engine step.
 */
#include "render_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "demo/DemoDriver.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_rect.h"

namespace rendertest {

using namespace engine;

// The renderer is built on the first call, and later calls return the same object.
OffscreenRenderer& shots() {
    static OffscreenRenderer r(kLongSide, kShortSide);
    return r;
}

std::filesystem::path buildList() {
    return std::filesystem::path(GS_SOURCE_DIR) / "scenes" / "build_list.json";
}

app::GameSetup setupFor(const std::string& scene) {
    app::GameSetup s;
    s.buildList = buildList();
    s.sceneName = scene;
    s.openLinks = false;
    return s;
}

PixelImage frame(Engine& e, double dt) {
    shots().prepare(e);
    e.frame(dt);
    return shots().render(e);
}

// The loop starts at 1 because the closing call to frame runs the last step: a count of 4 gives
// three undrawn steps and one drawn. A count of 0 or less still runs one.
PixelImage frames(Engine& e, int count, double dt) {
    for (int i = 1; i < count; ++i) {
        shots().prepare(e);
        e.frame(dt);
    }
    return frame(e, dt);
}

void keep(const PixelImage& img, const std::string& name) {
    const auto dir = std::filesystem::path(GS_BINARY_DIR) / "test-output" / "render";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Neither error result is read, so a picture that can't be written doesn't fail the test.
    std::string error;
    img.writePng(dir / (name + ".png"), error);
}

RegionFrac regionOf(Engine& e, const std::string& path) {
    SceneObject* o = e.findPath(path);
    UiRect* r = o ? o->getComponent<UiRect>() : nullptr;
    if (!r) {
        ADD_FAILURE() << "no interface element at " << path;
        return {0, 0, 0, 0};
    }
    const Vec2 screen = e.service<Input>().screenSize;
    const Rect px = r->screenRect();
    // Flipping y swaps the edges: on a screen 360 high, an element from 300 to 340 gets its top
    // from max, 1 - 340/360 = 0.06, and its bottom from min, 0.17.
    auto clamp = [](float v) { return std::clamp(v, 0.f, 1.f); };
    // Screen rects have their origin bottom-left; picture regions top-left.
    return {clamp(px.min.x / screen.x), clamp(1 - px.max.y / screen.y), clamp(px.max.x / screen.x),
            clamp(1 - px.min.y / screen.y)};
}

float share(const PixelImage& img, RegionFrac region, Rgba8 colour, int tolerance) {
    const RegionStats s = img.stats(region, colour, tolerance);
    // An empty region gives 0, so it can't meet a minimum share.
    return s.pixels == 0 ? 0.f : 1 - s.fractionDifferent;
}

float grassShare(const PixelImage& img, RegionFrac region) {
    return shareWhere(img, region, [](Rgba8 p) { return p.g > p.r + 20 && p.g > p.b + 20; });
}

float asphaltShare(const PixelImage& img, RegionFrac region) {
    return shareWhere(img, region, [](Rgba8 p) {
        const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
        // The lower bound keeps near-black pixels out: (60, 62, 70) passes, (10, 10, 10) doesn't.
        return hi < 110 && hi > 20 && hi - lo < 24;
    });
}

bool projected(engine::Engine& e, const engine::PixelImage& img, engine::Vec3 world,
               engine::Vec2& at) {
    engine::Camera* cam = engine::Camera::active(e);
    if (!cam) return false;
    const float aspect = static_cast<float>(img.width()) / static_cast<float>(img.height());
    const engine::Vec4 clip = cam->projection(aspect) * cam->view() * engine::Vec4(world, 1);
    // Must precede the divide, which would mirror a point behind the camera into view. Here the
    // output stays untouched, whereas a point outside the picture still fills it.
    if (clip.w <= 0) return false;
    const engine::Vec3 ndc = engine::Vec3(clip) / clip.w;
    at = {(ndc.x + 1) / 2, (1 - ndc.y) / 2};
    return at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1;
}

engine::RegionFrac around(const engine::PixelImage& img, engine::Vec2 at, float half) {
    // Scaled by the aspect so the region is square in pixels: at 640x360, a half of 0.035 is 12.6
    // pixels both ways.
    const float hx = half * static_cast<float>(img.height()) / static_cast<float>(img.width());
    return {at.x - hx, at.y - half, at.x + hx, at.y + half};
}

bool looksDrawn(const PixelImage& img, std::string& why) {
    const RegionStats all = img.stats({0, 0, 1, 1});
    const int colours = img.distinctColors({0, 0, 1, 1});
    why = "colours " + std::to_string(colours) + ", brightness " +
          std::to_string(int(all.luminanceMin)) + ".." + std::to_string(int(all.luminanceMax));
    // Both tests are needed: a black and white picture has the spread but only two colours.
    return colours >= 12 && all.luminanceMax - all.luminanceMin > 80;
}

std::string describe(const RegionStats& s) {
    return "mean (" + std::to_string(int(s.mean[0])) + ", " + std::to_string(int(s.mean[1])) +
           ", " + std::to_string(int(s.mean[2])) + ") spread " + std::to_string(s.spread);
}

}  // namespace rendertest
