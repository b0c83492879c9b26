// RewardBurst: the reward moment of a level-complete card. When the coin count it watches
// reaches its target (at once, with no count to watch), its pieces (coins and sparkles laid out
// at the reward figure) fly out in a fan, fall a little and fade, and the jingle plays once.
//
// Presentation only: it writes nothing, waits for nothing and starts nothing else; its pieces
// take no touch, so the card's buttons answer all through it. Each showing of its object plays
// it again from the start. The pieces rest invisible (alpha 0) outside the burst, and show only
// the share of them that lies outside `keepClearOf` (the figures they fly out from), so the
// figures stay readable whatever order the interface draws them in.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine
class CountingScript;

class RewardBurst : public engine::Component {
  public:
    engine::Ref<CountingScript> counter;
    std::vector<engine::Ref<engine::SceneObject>> pieces;
    engine::Ref<engine::AudioSource> jingle;
    std::vector<engine::Ref<engine::SceneObject>> keepClearOf;
    float duration = 0.9f;  // seconds from the burst to the last piece gone
    float reach = 190;      // canvas units the pieces fly out
    float fall = 70;        // canvas units they sink by the end

    bool fired() const { return fired_; }
    float elapsed() const { return elapsed_; }

    void onShow() override;
    void onFrame() override;

  private:
    struct Home {
        engine::Vec2 position{0, 0};
        engine::Vec2 size{0, 0};
        float alpha = 1;
    };
    void capture();
    void place(float u);  // u: 0 at the burst .. 1 at its end

    std::vector<Home> homes_;
    bool captured_ = false;
    bool fired_ = false;
    float elapsed_ = 0;
};
