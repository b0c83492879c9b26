/*
 * Clears the banners at both ends of a showing and leaves the timed adverts to a routine started
 * by name.
 */
#include "frontend/ADss.h"

#include "platform/packages/ad_service.h"

void ADss::onShow() {
    AdService::HideAllBanners();
    startRoutine("DelayAds");
}

void ADss::onHide() {
    AdService::HideAllBanners();
}

engine::Routine ADss::DelayAds() {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowRectangleBannerTop();
}
