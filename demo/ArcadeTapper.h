// ArcadeTapper: turns the arcade car at the corners of the endless road, as a player who
// never misses would.
//
// The road's corner pieces are the copies (scene roots) that carry a "KerbFar" kerb. Called
// once between two frames, it looks for the nearest corner straight ahead of the car on its
// heading and, when the next frame's move would carry the car past the corner's middle, taps
// the lower middle of the screen (the touch area) with the primary pointer (down and up before that
// frame: the touch area turns the car on the way down). Each corner gets one tap, up to `maxTurns`;
// after that it leaves the car alone, so the next corner's kerb ends the run.
// The corners are gathered as they appear (only the roots made since the last call are looked
// at), so a frame's cost does not grow with the road's length.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/handle.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine
namespace LaneRun {
class LaneGameController;
}

class ArcadeTapper {
  public:
    int maxTurns = 0;

    // `nextFrame` is the real time the coming frame will advance by. True when it tapped.
    bool beforeFrame(engine::Engine& e, const LaneRun::LaneGameController& game, double nextFrame);

    int turns() const { return turns_; }
    void reset(int maxTurns);

  private:
    void gatherCorners(const engine::Engine& e);
    engine::SceneObject* cornerAhead(const engine::SceneObject& car, float heading, float& along);

    int turns_ = 0;
    engine::Ref<engine::SceneObject> lastCorner_;
    // The corner roots seen so far, in scene order, and the newest roots of the last look
    // (the next look starts after the newest of them still there).
    std::vector<engine::Ref<engine::SceneObject>> corners_;
    std::vector<engine::Ref<engine::SceneObject>> newest_;
    uint64_t sceneLoads_ = ~uint64_t{0};
};
