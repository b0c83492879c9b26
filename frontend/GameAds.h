// GameAds: adverts for the panel it sits on. Shown: banners down, an interstitial
// 1 s later, the adaptive top banner and the bottom-left rectangle 1.5 s after showing;
// hidden: banners down.
// Each showing repeats the sequence from the start; hiding the panel stops the sequence
// where it is (the hide call still runs), while switching off the component alone leaves it
// going.
#pragma once

#include "platform/core/component.h"

class GameAds : public engine::Component {
  public:
    void onShow() override;
    void onHide() override;
    engine::Routine DelayAds();
};
