// The interface pass: labels, images with tint and fill, button looks, layout scaling with
// the picture, portrait pictures and advert placeholders.
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/packages/ad_service.h"
#include "platform/ui/event_system.h"
#include "scene_fixture.h"

using namespace engine;
using namespace gltest;

namespace {

class InterfaceRender : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_OFFSCREEN(); }
    Engine e;
    MenuScene menu;
};

// Pixels brighter than mid-grey: text drawn white over black or blue.
float whiteShare(const PixelImage& img, RegionFrac r) {
    return img.stats(r, Rgba8{255, 255, 255}, 90).fractionDifferent;
}

TEST_F(InterfaceRender, LabelAndButtonDrawWhereTheLayoutPutsThem) {
    menu.build(e);
    PixelImage img = frame(e);
    std::string err;
    img.writePng(std::string(GS_BINARY_DIR) + "/test-output/gl/menu.png", err);
    // Title text along the top: some white glyph pixels, the rest black.
    const float titleInk = 1 - whiteShare(img, {0.2f, 0.02f, 0.8f, 0.14f});
    EXPECT_GT(titleInk, 0.02f);
    EXPECT_LT(titleInk, 0.6f);
    // The button: blue, with white label pixels in it.
    const RegionStats button = img.stats({0.36f, 0.42f, 0.64f, 0.58f});
    EXPECT_GT(button.mean[2], 150) << describe(button);
    EXPECT_GT(1 - whiteShare(img, {0.4f, 0.42f, 0.6f, 0.58f}), 0.05f);
    // Nothing but black outside both.
    EXPECT_EQ(img.stats({0, 0.7f, 1, 1}).luminanceMax, 0);
}

TEST_F(InterfaceRender, ButtonLooksFollowPressedAndInteractable) {
    menu.build(e);
    const RegionFrac face{0.36f, 0.43f, 0.4f, 0.47f};  // button face, clear of the label
    const float normal = frame(e).stats(face).mean[2];

    Input& input = e.service<Input>();
    input.pointerDown({160, 90});  // the button's centre in the 320x180 picture
    const float pressed = frame(e).stats(face).mean[2];
    input.pointerUp();
    frame(e);
    menu.button->getComponent<Button>()->interactable = false;
    const float locked = frame(e).stats(face).mean[2];

    EXPECT_LT(pressed, normal - 20);
    EXPECT_LT(locked, normal - 60);  // dimmed and half transparent over black
}

// Two fingers, each on its own button: both look pressed, not only the first finger's.
TEST_F(InterfaceRender, EveryHeldButtonLooksPressed) {
    menu.build(e);
    menu.button->getComponent<UiRect>()->anchoredPosition = {-300, 0};
    SceneObject& other = e.createObject("Other", menu.canvas);
    MenuScene::rect(other, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {400, 160});
    other.addComponent<Image>().color = Color(0.1f, 0.3f, 0.9f);
    other.addComponent<Button>();
    const RegionFrac left{0.126f, 0.43f, 0.166f, 0.47f}, right{0.594f, 0.43f, 0.634f, 0.47f};
    PixelImage img = frame(e);
    const float normalLeft = img.stats(left).mean[2], normalRight = img.stats(right).mean[2];

    Input& input = e.service<Input>();
    input.touchDown(0, {85, 90});  // the buttons' centres in the 320x180 picture
    input.touchDown(1, {235, 90});
    img = frame(e);
    EXPECT_EQ(EventSystem::of(e).pressedElements().size(), 2u);
    EXPECT_LT(img.stats(left).mean[2], normalLeft - 20);
    EXPECT_LT(img.stats(right).mean[2], normalRight - 20);
    input.touchUp(0);
    img = frame(e);
    EXPECT_GT(img.stats(left).mean[2], normalLeft - 5);  // let go: up again
    EXPECT_LT(img.stats(right).mean[2], normalRight - 20);
}

TEST_F(InterfaceRender, ImageFillAmountCutsThePicture) {
    menu.build(e);
    Image& img = *menu.button->getComponent<Image>();
    menu.buttonLabel->setActive(false);
    struct Case {
        FillMethod method;
        RegionFrac filled, empty;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, {0.36f, 0.45f, 0.45f, 0.55f}, {0.55f, 0.45f, 0.63f, 0.55f}},
        {FillMethod::Vertical, {0.4f, 0.52f, 0.6f, 0.56f}, {0.4f, 0.44f, 0.6f, 0.48f}},
        // Radial runs clockwise from twelve o'clock: half fills the right side.
        {FillMethod::Radial, {0.52f, 0.45f, 0.62f, 0.55f}, {0.38f, 0.45f, 0.48f, 0.55f}},
    };
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillAmount = 0.5f;
        PixelImage pic = frame(e);
        EXPECT_GT(pic.stats(c.filled).mean[2], 150) << int(c.method);
        EXPECT_LT(pic.stats(c.empty).mean[2], 5) << int(c.method);
    }
    img.fillAmount = 0;
    EXPECT_EQ(frame(e).stats({0.36f, 0.42f, 0.64f, 0.58f}).luminanceMax, 0);
}

TEST_F(InterfaceRender, TintMultipliesWithTheMaterialColour) {
    menu.build(e);
    menu.buttonLabel->setActive(false);
    Image& img = *menu.button->getComponent<Image>();
    img.color = Color(1, 1, 1, 1);
    img.material = material(Color(0, 1, 0));
    const RegionStats s = frame(e).stats({0.4f, 0.45f, 0.6f, 0.55f});
    EXPECT_GT(s.mean[1], 240) << describe(s);
    EXPECT_LT(s.mean[0], 5) << describe(s);
}

TEST_F(InterfaceRender, PortraitPictureScalesTheLayoutFromTheReference) {
    e.service<Device>().setOrientation(ScreenOrientation::Portrait);
    menu.build(e, {720, 1280});
    PixelImage img = frame(e);
    ASSERT_EQ(img.width(), 180);
    ASSERT_EQ(img.height(), 320);
    std::string err;
    img.writePng(std::string(GS_BINARY_DIR) + "/test-output/gl/menu_portrait.png", err);
    // 400x160 reference units on a quarter-size picture: about 100x40 pixels, centred.
    const RegionStats button = img.stats({0.25f, 0.45f, 0.75f, 0.55f});
    EXPECT_GT(button.mean[2], 100) << describe(button);
    EXPECT_LT(img.stats({0.0f, 0.45f, 0.2f, 0.55f}).luminanceMax, 1);
}

TEST_F(InterfaceRender, BannersDrawNothingUnlessSlotOutlinesAreAskedFor) {
    menu.build(e);
    menu.canvas->setActive(false);
    AdService::ShowBannerBottom();
    AdService::ShowRectangleBannerTop();
    EXPECT_EQ(frame(e).stats({0, 0, 1, 1}).luminanceMax, 0);

    shots().renderer().settings.adBanners = true;
    PixelImage shown = frame(e);
    shots().renderer().settings.adBanners = false;
    // Thin frames: the edges are lit, the middles stay clear.
    EXPECT_GT(shown.stats({0.45f, 0.995f, 0.55f, 1}).luminanceMax,
              0);  // bottom banner's lower edge
    EXPECT_EQ(shown.stats({0.45f, 0.95f, 0.55f, 0.98f}).luminanceMax, 0);  // inside it
    EXPECT_GT(shown.stats({0.45f, 0.0f, 0.55f, 0.005f}).luminanceMax,
              0);  // rectangle top's upper edge
    EXPECT_EQ(shown.stats({0.45f, 0.2f, 0.55f, 0.4f}).luminanceMax, 0);
    EXPECT_EQ(shown.stats({0, 0.6f, 0.1f, 0.9f}).luminanceMax, 0);  // nothing at the left

    AdService::HideAllBanners();
    shots().renderer().settings.adBanners = true;
    EXPECT_EQ(frame(e).stats({0, 0, 1, 1}).luminanceMax, 0);
    shots().renderer().settings.adBanners = false;
}

TEST_F(InterfaceRender, InterstitialIsLoggedNotDrawn) {
    menu.build(e);
    menu.canvas->setActive(false);
    engine::log::Capture capture;
    AdService::ShowInterstitial();
    EXPECT_EQ(frame(e).stats({0, 0, 1, 1}).luminanceMax, 0);
    EXPECT_TRUE(capture.contains("interstitial"));
}

TEST_F(InterfaceRender, LaterCanvasSortOrderDrawsOnTop) {
    menu.build(e);
    SceneObject& over = e.createObject("Overlay");
    Canvas& cv = over.addComponent<Canvas>();
    cv.sortOrder = 5;
    over.addComponent<UiRect>();
    SceneObject& panel = e.createObject("Panel", &over);
    MenuScene::rect(panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel.addComponent<Image>().color = Color(1, 0, 0);
    // Built first in scene order but sorted last by... the menu canvas gets the higher order.
    menu.canvas->getComponent<Canvas>()->sortOrder = 10;
    const RegionStats s = frame(e).stats({0.4f, 0.44f, 0.45f, 0.48f});
    EXPECT_GT(s.mean[2], 150) << describe(s);  // the menu's blue button over the red panel
    menu.canvas->getComponent<Canvas>()->sortOrder = 0;
    const RegionStats t = frame(e).stats({0.4f, 0.44f, 0.45f, 0.48f});
    EXPECT_GT(t.mean[0], 200) << describe(t);
}

}  // namespace
