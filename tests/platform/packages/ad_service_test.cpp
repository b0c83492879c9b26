// The advertising package: what each request does to the banner places, and the record.
#include "platform/packages/ad_service.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace {

using Banners = std::vector<std::string>;

// HideTopBanner clears three of the five places, TopLeft among them, while HideBottomLeftBanner
// takes only RectangleBottomLeft and leaves Bottom up.
TEST(AdService, HideOperationsTakeDownTheirOwnPlaces) {
    // Vector equality is order-sensitive, so this list follows the order of the Show calls below.
    const Banners all = {"AdaptiveTop", "Bottom", "TopLeft", "RectangleTop", "RectangleBottomLeft"};
    struct Case {
        void (*hide)();
        Banners left;
    };
    const std::vector<Case> cases = {
        {&AdService::HideTopBanner, {"Bottom", "RectangleBottomLeft"}},
        {&AdService::HideBottomLeftBanner, {"AdaptiveTop", "Bottom", "TopLeft", "RectangleTop"}},
        {&AdService::HideAllBanners, {}},
    };
    for (const auto& c : cases) {
        // The service's state is static and outlives each case, so every row starts from a reset.
        AdService::reset();
        AdService::ShowAdaptiveBannerTop();
        AdService::ShowBannerBottom();
        AdService::ShowBannerTopLeft();
        AdService::ShowRectangleBannerTop();
        AdService::ShowRectangleBannerBottomLeft();
        AdService::ShowRectangleBannerBottomLeft();  // already up: no change
        ASSERT_EQ(AdService::shownBanners(), all);
        c.hide();
        EXPECT_EQ(AdService::shownBanners(), c.left);
    }
    // There is no reset here: the empty list expected below relies on HideAllBanners being the
    // last row.
    AdService::ShowInterstitial();
    EXPECT_EQ(AdService::interstitialCount(), 1);
    EXPECT_TRUE(AdService::shownBanners().empty());  // an interstitial is not a banner
}

TEST(AdService, RequestsCarryTheFrameTheyWereMadeIn) {
    AdService::reset();
    {
        // The inner scope destroys the engine before the second request, which is how that one
        // comes to be made without an engine.
        engine::Engine e;
        e.runFrames(3, 0.25);
        // Set after three frames, the scale doubles only the fourth; real time stays 0.75 + 0.125
        // = 0.875.
        e.setTimeScale(2);
        e.frame(0.125);
        AdService::ShowBannerTopLeft();
    }
    AdService::HideAllBanners();  // no engine: zeros
    const auto& r = AdService::requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].operation, "ShowBannerTopLeft");
    EXPECT_DOUBLE_EQ(r[0].time, 1.0);  // scaled: 0.75 + 2 x 0.125
    EXPECT_DOUBLE_EQ(r[0].realTime, 0.875);
    EXPECT_EQ(r[0].frame, 4u);
    EXPECT_EQ(r[1].operation, "HideAllBanners");
    EXPECT_EQ(r[1].frame, 0u);
    EXPECT_EQ(AdService::operations(),
              (std::vector<std::string>{"ShowBannerTopLeft", "HideAllBanners"}));
    // The hide took effect even though no engine was alive.
    EXPECT_FALSE(AdService::isShown("TopLeft"));
}

TEST(AdService, TheRecordKeepsTheLatestRequestsAndCountsTheDropped) {
    AdService::reset();
    // An odd count matters: requests 0 to 4 are dropped, and odd indices show a banner, so an even
    // value would leave HideAllBanners at the front.
    const size_t extra = 5;
    for (size_t i = 0; i < AdService::kMaxRequests + extra; ++i)
        i % 2 ? AdService::ShowBannerBottom() : AdService::HideAllBanners();
    ASSERT_EQ(AdService::requests().size(), AdService::kMaxRequests);
    EXPECT_EQ(AdService::droppedRequests(), extra);
    // Request 5 (a banner) is now the first one kept; the newest is the last.
    EXPECT_EQ(AdService::requests().front().operation, "ShowBannerBottom");
    // The record is already full, so this one request pushes out another, making six dropped.
    AdService::ShowInterstitial();
    EXPECT_EQ(AdService::requests().back().operation, "ShowInterstitial");
    EXPECT_EQ(AdService::droppedRequests(), extra + 1);
    EXPECT_EQ(AdService::interstitialCount(), 1);
    AdService::reset();
    EXPECT_EQ(AdService::droppedRequests(), 0u);
}

}  // namespace
