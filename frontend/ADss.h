// ADss: adverts for the panel it sits on. Shown: banners down, an interstitial
// 1 s later and the top rectangle banner 1.5 s after showing; hidden: banners down.
// Each showing repeats the sequence from the start; hiding the panel stops the sequence
// where it is (the hide call still runs), while switching off the component alone leaves it
// going.
#pragma once

#include "platform/core/component.h"

class ADss : public engine::Component {
  public:
    void onShow() override;
    void onHide() override;
    engine::Routine DelayAds();
};
