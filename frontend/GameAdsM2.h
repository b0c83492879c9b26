// GameAdsM2: adverts for the panel it sits on. The checkpoint-mode variant of GameAds: it
// takes down only the bottom-left rectangle, on showing and on hiding, so a top banner stays
// up. Shown: an interstitial 1 s later, the adaptive top banner and the bottom-left
// rectangle 1.5 s after showing.
// Each showing repeats the sequence from the start; hiding the panel stops the sequence
// where it is (the hide call still runs), while switching off the component alone leaves it
// going.
#pragma once

#include "platform/core/component.h"

class GameAdsM2 : public engine::Component {
  public:
    void onShow() override;
    void onHide() override;
    engine::Routine DelayAds();
};
