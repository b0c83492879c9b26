/*
 * Shows and hides a panel that carries one of three advert components and checks which advert
 * calls follow, and when. `build` makes a fresh scene with the panel hidden; the tests then switch
 * the panel or the component and read the recorded calls as a timeline from a chosen origin. The
 * advert record outlives a scene, so it is reset where a test needs to count from zero.
 */
#include <gmock/gmock.h>

#include <string>

#include "frontend/ADss.h"
#include "frontend/GameAds.h"
#include "frontend/GameAdsM2.h"
#include "frontend_fixture.h"
#include "platform/packages/ad_service.h"

using namespace engine;
using ::testing::ElementsAre;

namespace fronttest {
namespace {

enum class Kind { ADss, GameAds, GameAdsM2 };

class AdPlacementTest : public FrontendTest {
  protected:
    // A hidden panel carrying the component; the clock is past its first frame.
    void build(Kind kind) {
        e.buildScene("Menu", [&](Engine& en) {
            panel = &make(en, "Panel", nullptr, false);
            // The component goes onto an inactive panel, so its sequence waits for the test to
            // show it.
            switch (kind) {
                case Kind::ADss:
                    component = &panel->addComponent<ADss>();
                    break;
                case Kind::GameAds:
                    component = &panel->addComponent<GameAds>();
                    break;
                case Kind::GameAdsM2:
                    component = &panel->addComponent<GameAdsM2>();
                    break;
            }
        });
        frame();
        // Building a scene unloads the one before, and a panel still shown there makes its hide
        // call on the way out. The reset keeps that call out of the next case.
        AdService::reset();
    }
    // Both pointers lead into the scene built last and are replaced by the next build.
    SceneObject* panel = nullptr;
    Component* component = nullptr;
};

// Each row shows the panel at 0 and, when hideAt > 0, hides it then.
TEST_F(AdPlacementTest, ShowingAndHidingThePanel) {
    struct Case {
        const char* name;
        Kind kind;
        double hideAt;
        Timeline expected;
    };
    // The interstitial comes 1 second after the show and the banners 0.5 later. Hiding the panel
    // drops what is still to come: at 0.75 that is both steps, at 1.25 only the banners, and at 2
    // nothing is left to drop.
    const Case cases[] = {
        {"ADss",
         Kind::ADss,
         0,
         {{0, "ad HideAllBanners"},
          {1, "ad ShowInterstitial"},
          {1.5, "ad ShowRectangleBannerTop"}}},
        {"GameAds",
         Kind::GameAds,
         0,
         {{0, "ad HideAllBanners"},
          {1, "ad ShowInterstitial"},
          {1.5, "ad ShowAdaptiveBannerTop"},
          {1.5, "ad ShowRectangleBannerBottomLeft"}}},
        {"GameAdsM2",
         Kind::GameAdsM2,
         0,
         {{0, "ad HideBottomLeftBanner"},
          {1, "ad ShowInterstitial"},
          {1.5, "ad ShowAdaptiveBannerTop"},
          {1.5, "ad ShowRectangleBannerBottomLeft"}}},
        {"hidden before the interstitial",
         Kind::ADss,
         0.75,
         {{0, "ad HideAllBanners"}, {0.75, "ad HideAllBanners"}}},
        {"hidden between interstitial and banners",
         Kind::GameAds,
         1.25,
         {{0, "ad HideAllBanners"}, {1, "ad ShowInterstitial"}, {1.25, "ad HideAllBanners"}}},
        {"M2 hidden after its banners",
         Kind::GameAdsM2,
         2,
         {{0, "ad HideBottomLeftBanner"},
          {1, "ad ShowInterstitial"},
          {1.5, "ad ShowAdaptiveBannerTop"},
          {1.5, "ad ShowRectangleBannerBottomLeft"},
          {2, "ad HideBottomLeftBanner"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.kind);
        const double t0 = now();
        panel->setActive(true);
        if (c.hideAt > 0) {
            run(c.hideAt);
            panel->setActive(false);
        }
        // Runs well past 1.5 seconds in the hidden cases too, so a step that outlived the hiding
        // would show up.
        run(3);
        EXPECT_EQ(timeline(t0), c.expected);
    }
}

TEST_F(AdPlacementTest, TheM2PanelLeavesTheTopBannerUp) {
    build(Kind::GameAdsM2);
    // Both banners are put up by hand, so that showing the panel has one to take down and one to
    // leave.
    AdService::ShowAdaptiveBannerTop();
    AdService::ShowRectangleBannerBottomLeft();
    panel->setActive(true);
    EXPECT_THAT(AdService::shownBanners(), ElementsAre("AdaptiveTop"));
    run(1.5);
    EXPECT_THAT(AdService::shownBanners(), ElementsAre("AdaptiveTop", "RectangleBottomLeft"));
    panel->setActive(false);
    EXPECT_THAT(AdService::shownBanners(), ElementsAre("AdaptiveTop"));
}

// Switching off the component alone runs the hide call but leaves the sequence going;
// showing the panel again repeats the whole sequence.
TEST_F(AdPlacementTest, DisablingTheComponentOnlyAndShowingAgain) {
    build(Kind::ADss);
    double t0 = now();
    panel->setActive(true);
    run(0.5);
    component->setEnabled(false);
    run(2);
    EXPECT_EQ(timeline(t0), (Timeline{{0, "ad HideAllBanners"},
                                      {0.5, "ad HideAllBanners"},
                                      {1, "ad ShowInterstitial"},
                                      {1.5, "ad ShowRectangleBannerTop"}}));

    // The component is switched back on while the panel is hidden, so the show below is the one
    // start of the new sequence.
    panel->setActive(false);
    component->setEnabled(true);
    AdService::reset();
    t0 = now();
    panel->setActive(true);
    run(2);
    EXPECT_EQ(timeline(t0), (Timeline{{0, "ad HideAllBanners"},
                                      {1, "ad ShowInterstitial"},
                                      {1.5, "ad ShowRectangleBannerTop"}}));
    EXPECT_EQ(AdService::interstitialCount(), 1);
}

TEST_F(AdPlacementTest, APanelShownAtTheLoadStartsAtOnce) {
    e.buildScene("Menu", [&](Engine& en) { make(en, "Panel").addComponent<GameAds>(); });
    // No frame has run yet: a panel built visible makes its hide call during the load itself.
    EXPECT_THAT(AdService::operations(), ElementsAre("HideAllBanners"));
    run(2);
    EXPECT_EQ(AdService::interstitialCount(), 1);
    e.buildScene("Next", [](Engine&) {});  // the unload hides the panel
    EXPECT_EQ(AdService::operations().back(), "HideAllBanners");
}

}  // namespace
}  // namespace fronttest
