// The advertising package: interstitial adverts and banners at fixed screen places.
//
// The game asks for adverts at fixed steps of its flow and relies on no result, so every
// operation returns at once and never fails. There is no advert network here: each request is
// recorded (operation name, scaled and real time, frame number of the running engine) for
// tests and the scenario runner, and the set of banners on screen is kept so that a layout
// check can outline where the banners would be (ad_slots.h). The record and the banners are
// the current session's (platform/core/session.h): a new session starts with none.
//
// Banner places: "AdaptiveTop", "Bottom", "TopLeft", "RectangleTop", "RectangleBottomLeft".
// HideTopBanner takes down the three top places (adaptive top, top-left, rectangle top);
// HideBottomLeftBanner takes down the rectangle bottom-left; only HideAllBanners takes down the
// bottom banner. Showing a banner that is already up changes nothing on screen. The
// interstitial covers the screen until closed by the player and keeps no banner state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AdRequest {
    // "ShowInterstitial", "HideAllBanners", ...: the service's own fixed name (it never dangles),
    // so that a request in play allocates nothing.
    std::string_view operation;
    double time = 0;      // scaled game time of the frame it was made in
    double realTime = 0;  // real time of that frame
    uint64_t frame = 0;   // frame number (0 without a running engine)
};

struct AdService {
    static void ShowInterstitial();
    static void ShowAdaptiveBannerTop();
    static void ShowBannerBottom();
    static void ShowBannerTopLeft();
    static void ShowRectangleBannerTop();
    static void ShowRectangleBannerBottomLeft();
    static void HideTopBanner();
    static void HideBottomLeftBanner();
    static void HideAllBanners();

    // The requests since the last reset, oldest first: at most kMaxRequests, the oldest
    // dropped beyond that (a game left running would otherwise grow the record forever).
    static constexpr size_t kMaxRequests = 10000;
    static const std::vector<AdRequest>& requests();
    // How many of the oldest requests were dropped since the last reset; request i of all
    // made is requests()[i - droppedRequests()].
    static size_t droppedRequests();
    // The operation names only, in order (handy for table asserts).
    static std::vector<std::string> operations();
    // The banner places shown now, in the fixed order of the header comment.
    static std::vector<std::string> shownBanners();
    static bool isShown(const std::string& place);
    // How many interstitials have been asked for since the last reset.
    static int interstitialCount();
    // Forgets every request and takes all banners down (the scenario runner's reset_adverts).
    static void reset();
};
