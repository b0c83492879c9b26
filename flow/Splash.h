// Splash: the boot screen. Fixes landscape orientation, asks for the first adverts and hands
// over to the garage 5.5 s after the scene starts. No input; the sequence runs by itself.
#pragma once

#include "platform/core/component.h"

class Splash : public engine::Component {
  public:
    void onStart() override;

    // Timed: interstitial at 2 s, banners (shown and hidden in one frame) at 2.5 s, the
    // garage at 5.5 s, all in scaled time.
    engine::Routine Delay();
    // Loads the garage at once; for scene-bound events.
    void DelayScene();
};
