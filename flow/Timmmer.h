// Timmmer: the level timer. Counts scaled time while its object is shown and `timmer` is set,
// writes it as minutes:seconds, and keeps the screen awake while it counts.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class TextLabel;
}

class Timmmer : public engine::Component {
  public:
    engine::Ref<engine::TextLabel> timer;
    bool timmer = false;
    static inline Timmmer* instancee = nullptr;  // kept for scenes; never set or read

    void onFrame() override;
    // "mm:ss": whole minutes, then the remaining seconds rounded half-to-even; a remainder
    // that rounds to 60 carries into the minutes (59.5 s reads 01:00).
    void UpdateLevelTimer(float totalSeconds);
    float totalTime() const { return totalTime_; }

  private:
    float totalTime_ = 0;
};
