// LaneRemoveAfterDistance: removes road pieces, items and details once the camera has moved
// more than `distance` past them along world x. Only x counts: the road advances along +x on
// every other run, so whatever lies beside a run along +z goes once the camera moves on.
//
// The check costs nothing per frame for an object that is not yet due: the components of a
// scene wait in one queue ordered by the camera x at which each falls due, and a frame looks
// only at the front of it (before the components' own per-frame steps). An object that moves
// (or whose parent moves) takes a new place in the queue; `distance` is read when the
// component starts, when its object moves and when it is shown or enabled again. Without a
// "MainCamera" at start the component checks on its own every frame, as a scene error says.
#pragma once

#include <cstdint>

#include "platform/core/component.h"

namespace LaneRun {

class LaneRemoveAfterDistance : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> thisTransform;  // internal
    engine::Ref<engine::SceneObject> cameraObject;   // internal: the "MainCamera" object
    float distance = 10;

    void onStart() override;
    void onShow() override;
    void onFrame() override;

  private:
    friend class DistanceQueue;
    bool queued_ = false;  // checked by the queue, not by its own per-frame step
    uint32_t place_ = 0;   // which of its entries in the queue is the current one
    uint64_t order_ = 0;   // when it started: the order due ones are removed in
};

}  // namespace LaneRun
