/*
 * Runs the boot sequence: onStart fixes the orientation and starts Delay, which spaces the advert
 * calls with waits before it loads the garage.
 */
#include "flow/Splash.h"

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/packages/ad_service.h"

void Splash::onStart() {
    engine().service<engine::Device>().setOrientation(engine::ScreenOrientation::LandscapeLeft);
    // The string matches the op registered for Delay in flow_types.cpp.
    startRoutine("Delay");
}

engine::Routine Splash::Delay() {
    co_await engine::WaitSeconds{2};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowAdaptiveBannerTop();
    AdService::ShowRectangleBannerBottomLeft();
    AdService::HideAllBanners();
    co_await engine::WaitSeconds{3};
    engine().loadScene("Garage");
}

void Splash::DelayScene() {
    engine().loadScene("Garage");
}
