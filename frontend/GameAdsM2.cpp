/*
 * Brackets a timed advert routine with calls that hide just one banner, so the adaptive top banner
 * raised by the routine is not taken down here on hiding.
 */
#include "frontend/GameAdsM2.h"

#include "platform/packages/ad_service.h"

void GameAdsM2::onShow() {
    AdService::HideBottomLeftBanner();
    startRoutine("DelayAds");
}

void GameAdsM2::onHide() {
    AdService::HideBottomLeftBanner();
}

engine::Routine GameAdsM2::DelayAds() {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowAdaptiveBannerTop();
    AdService::ShowRectangleBannerBottomLeft();
}
