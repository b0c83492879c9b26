// The scene pass: meshes with their materials, light, sky, camera choice and culling.
#include "scene_fixture.h"

using namespace engine;
using namespace gltest;

namespace {

class SceneRender : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_OFFSCREEN(); }
    Engine e;
    BoxScene scene;
};

TEST_F(SceneRender, BoxOnPlaneShowsBoxGroundAndBackground) {
    scene.build(e);
    PixelImage img = frame(e);
    ASSERT_EQ(img.width(), 320);
    ASSERT_EQ(img.height(), 180);
    std::string err;
    img.writePng(std::string(GS_BINARY_DIR) + "/test-output/gl/box_on_plane.png", err);

    const RegionStats middle = img.stats({0.45f, 0.45f, 0.55f, 0.6f});
    EXPECT_GT(middle.mean[0], 2 * middle.mean[1]) << describe(middle);  // the red box
    const RegionStats bottom = img.stats({0.0f, 0.9f, 0.2f, 1.0f});
    EXPECT_GT(bottom.mean[1], bottom.mean[0]) << describe(bottom);  // green ground
    const RegionStats top = img.stats({0.0f, 0.0f, 1.0f, 0.08f});
    EXPECT_GT(top.mean[2], top.mean[1]) << describe(top);  // the camera's blue
    // Lit faces differ: the box is not one flat colour.
    EXPECT_GT(img.stats({0.4f, 0.35f, 0.6f, 0.65f}).spread, 4.f);
}

TEST_F(SceneRender, SharedMaterialChangesShowOnEveryRendererAndEmissionLights) {
    scene.build(e);
    e.buildScene("Two", [&](Engine& en) {
        SceneObject& cam = en.createObject("Camera");
        cam.setPosition({0, 0, -5});
        cam.addComponent<Camera>().backgroundColor = Color::black();
        meshObject(en, "Left", primitives::box(), scene.boxMaterial, {-1.2f, 0, 0});
        meshObject(en, "Right", primitives::box(), scene.boxMaterial, {1.2f, 0, 0});
    });
    // No light at all: only the ambient light shows the boxes, dimly.
    const RegionStats before = frame(e).stats({0.6f, 0.4f, 0.7f, 0.6f});
    scene.boxMaterial->enableKeyword("_EMISSION");
    scene.boxMaterial->setColor("_EmissionColor", Color(1, 1, 0));
    PixelImage lit = frame(e);
    for (RegionFrac r : {RegionFrac{0.3f, 0.4f, 0.4f, 0.6f}, RegionFrac{0.6f, 0.4f, 0.7f, 0.6f}}) {
        const RegionStats s = lit.stats(r);
        EXPECT_GT(s.mean[1], 200) << describe(s);  // brake-light yellow on both
    }
    scene.boxMaterial->disableKeyword("_EMISSION");
    const RegionStats after = frame(e).stats({0.6f, 0.4f, 0.7f, 0.6f});
    EXPECT_NEAR(after.mean[0], before.mean[0], 2);
}

TEST_F(SceneRender, ScrollingTextureOffsetMovesThePattern) {
    scene.build(e);
    scene.groundMaterial->mainTexture = "checker";
    scene.groundMaterial->mainTextureScale = {4, 4};
    PixelImage a = frame(e);
    EXPECT_GT(a.distinctColors({0, 0.8f, 1, 1}), 2);
    scene.groundMaterial->mainTextureOffset = {0.5f / 8, 0};  // half a square
    PixelImage b = frame(e);
    int changed = 0;
    for (int x = 0; x < a.width(); ++x)
        if (std::abs(a.at(x, 170).g - b.at(x, 170).g) > 20) ++changed;
    EXPECT_GT(changed, a.width() / 4);
}

TEST_F(SceneRender, SkyMaterialGradientAndAmbientLight) {
    scene.build(e);
    auto sky = material(Color(0.2f, 0.4f, 1.0f), "Sky");
    sky->setColor("_GroundColor", Color(0.3f, 0.2f, 0.1f));
    e.service<RenderSettings>().skybox = sky;
    scene.camera->lookAt({0, 6, 0});  // look up: mostly sky
    PixelImage img = frame(e);
    const RegionStats top = img.stats({0, 0, 1, 0.2f});
    EXPECT_GT(top.mean[2], 150) << describe(top);
    EXPECT_GT(top.mean[2], top.mean[0] + 60) << describe(top);

    // Ambient light alone lights the faces the sun does not reach.
    scene.camera->setPosition({0, 3, -6});
    scene.camera->lookAt({0, 0.5f, 0});
    scene.light->getComponent<Light>()->setEnabled(false);
    e.service<RenderSettings>().ambientLight = Color(0, 0, 0);
    const RegionFrac boxFront{0.48f, 0.48f, 0.52f, 0.56f};
    const RegionStats dark = frame(e).stats(boxFront);
    e.service<RenderSettings>().ambientLight = Color(1, 1, 1);
    e.service<RenderSettings>().groundLight = Color(1, 1, 1);
    const RegionStats bright = frame(e).stats(boxFront);
    EXPECT_LT(dark.mean[0], 10) << describe(dark);
    EXPECT_GT(bright.mean[0], 200) << describe(bright);
    // A hemisphere: with a dark ground light, an upright face gets half of each.
    e.service<RenderSettings>().groundLight = Color(0, 0, 0);
    const RegionStats half = frame(e).stats(boxFront);
    EXPECT_NEAR(half.mean[0], bright.mean[0] * 0.5f, 25) << describe(half);
}

TEST_F(SceneRender, DeepestCameraWinsAndHiddenObjectsAreNotDrawn) {
    scene.build(e);
    SceneObject& top = e.createObject("TopCamera");
    top.setPosition({0, 20, 0});
    top.lookAt({0, 0, 0}, {0, 0, 1});
    top.addComponent<Camera>().depth = 1;
    e.frame(1.0 / 64);  // start-ups
    PixelImage fromAbove = frame(e);
    // From above the box covers the middle and the ground the rest: no background anywhere.
    EXPECT_LT(fromAbove.stats({0, 0, 1, 1}, Rgba8{25, 25, 102}, 12).fractionDifferent, 1.01f);
    EXPECT_GT(fromAbove.stats({0.48f, 0.45f, 0.52f, 0.55f}).mean[0], 100);
    scene.box->setActive(false);
    const RegionStats gone = frame(e).stats({0.48f, 0.45f, 0.52f, 0.55f});
    EXPECT_GT(gone.mean[1], gone.mean[0]) << describe(gone);
    top.getComponent<Camera>()->setEnabled(false);
    const RegionStats back = frame(e).stats({0, 0, 1, 0.08f});
    EXPECT_GT(back.mean[2], back.mean[1]) << describe(back);
}

// A row of boxes far longer than the view, on wide ground: once the scene has settled they
// are merged, and a frame draws only the stretch of the merged row that can be in view (the
// ground wherever the camera looks), with the same picture as the parts drew on their own.
TEST_F(SceneRender, MergedLevelDrawsOnlyWhatCanBeInViewAndTheSamePicture) {
    MaterialPtr red = material(Color(0.9f, 0.1f, 0.1f), "Red");
    SceneObject* camera = nullptr;
    e.buildScene("Row", [&](Engine& en) {
        camera = &en.createObject("Camera");
        camera->setPosition({-200, 3, -8});
        camera->lookAt({-200, 0.5f, 0});
        camera->addComponent<Camera>().backgroundColor = Color(0.1f, 0.1f, 0.4f);
        en.createObject("Sun").addComponent<Light>();
        meshObject(en, "Ground", primitives::plane(500, 40, 4), material(Color(0.2f, 0.6f, 0.2f)),
                   {0, 0, 0});
        for (int i = 0; i <= 80; ++i)
            meshObject(en, "Box", primitives::box(), red, {-200.f + 5.f * float(i), 0.5f, 0});
    });
    const RenderStats& stats = shots().renderer().stats();
    const PixelImage alone = frame(e);
    const int aloneTriangles = stats.triangles;
    for (int i = 0; i < 70; ++i) frame(e);
    const PixelImage merged = frame(e);
    EXPECT_EQ(stats.drawCalls, 1);  // ground and boxes in one draw
    EXPECT_LE(stats.triangles, aloneTriangles + 12 * 4);
    int differ = 0;
    for (int y = 0; y < merged.height(); ++y)
        for (int x = 0; x < merged.width(); ++x) {
            const Rgba8 a = alone.at(x, y), b = merged.at(x, y);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_LE(differ, 4);
    // The other end of the row, and its middle: the run moves with the view. Seen from the
    // middle it reaches out to the nearer copy of the ground, half the row.
    const struct {
        Vec3 at;
        int most;
    } views[] = {{{200, 0.5f, 0}, 81 * 12 / 4}, {{0, 0.5f, 0}, 81 * 12 * 2 / 3}};
    for (const auto& view : views) {
        camera->setPosition(view.at + Vec3(0, 2.5f, -8));
        camera->lookAt(view.at);
        const RegionStats box = frame(e).stats({0.45f, 0.45f, 0.55f, 0.6f});
        EXPECT_GT(box.mean[0], 2 * box.mean[1]) << describe(box);
        EXPECT_EQ(stats.drawCalls, 1);
        EXPECT_LT(stats.triangles, view.most);
    }
}

TEST_F(SceneRender, NoCameraDrawsBlack) {
    e.buildScene("Empty", [](Engine& en) {
        meshObject(en, "Box", primitives::box(), material(Color::white()), {0, 0, 0});
    });
    PixelImage img = frame(e);
    EXPECT_EQ(img.stats({0, 0, 1, 1}).luminanceMax, 0);
}

TEST_F(SceneRender, DeformedMeshIsUploadedAgain) {
    scene.build(e);
    frame(e);
    MeshHolder* holder = scene.box->getComponent<MeshHolder>();
    MeshPtr own = holder->instanceMesh();
    std::vector<Vec3> flat = own->positions;
    for (Vec3& p : flat) p.y *= 0.1f;  // crushed to a tenth of its height
    own->setPositions(flat);
    const RegionStats s = frame(e).stats({0.45f, 0.38f, 0.55f, 0.45f});
    EXPECT_LT(s.mean[0], s.mean[1] + 40) << describe(s);  // no red where the box top was
}

}  // namespace

namespace {

TEST_F(SceneRender, SmallerScenePassIsScaledUpToTheSamePicture) {
    REQUIRE_OFFSCREEN();
    scene.build(e);
    const PixelImage full = frame(e);
    e.service<RenderSettings>().renderScale = 0.5f;
    const PixelImage half = frame(e);
    e.service<RenderSettings>().renderScale = 1;
    ASSERT_EQ(half.width(), full.width());
    // The same box, ground and background where they were; only the edges soften.
    for (RegionFrac r : {RegionFrac{0.45f, 0.45f, 0.55f, 0.6f}, RegionFrac{0.0f, 0.9f, 0.2f, 1.0f},
                         RegionFrac{0.0f, 0.0f, 1.0f, 0.08f}}) {
        const RegionStats a = full.stats(r), b = half.stats(r);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.mean[c], b.mean[c], 12) << describe(a) << " vs " << describe(b);
    }
}

}  // namespace

namespace {

// The window's automatic scale: a step down stays only while it pays. Frames are timed by the
// frame time the engine is given.
TEST_F(SceneRender, AutomaticScaleKeepsOnlyAStepDownThatMadeFramesQuicker) {
    scene.build(e);
    GlRenderer& renderer = shots().renderer();
    renderer.settings.autoRenderScale = true;
    float& scale = e.service<RenderSettings>().renderScale;
    auto play = [&](double dt) {
        for (int i = 0; i < 120; ++i) {
            shots().prepare(e);
            e.frame(dt);
            shots().draw(e);
        }
        return scale;
    };
    EXPECT_EQ(play(1.0 / 30), 0.875f);  // slow: one step down
    EXPECT_EQ(play(1.0 / 40), 0.75f);   // that paid, still slow: another
    EXPECT_EQ(play(1.0 / 40), 0.875f);  // this one did not: back, and held
    EXPECT_EQ(play(1.0 / 40), 0.875f);
    EXPECT_EQ(play(1.0 / 100), 1.f);  // quick: back up
    renderer.settings.autoRenderScale = false;
    scale = 1;
}

}  // namespace
