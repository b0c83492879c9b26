/*
 * Clears the banners whenever the panel is shown or hidden, and lets a routine started by name
 * bring up the interstitial and then two banners together.
 */
#include "frontend/GameAds.h"

#include "platform/packages/ad_service.h"

void GameAds::onShow() {
    AdService::HideAllBanners();
    startRoutine("DelayAds");
}

void GameAds::onHide() {
    AdService::HideAllBanners();
}

engine::Routine GameAds::DelayAds() {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowAdaptiveBannerTop();
    AdService::ShowRectangleBannerBottomLeft();
}
