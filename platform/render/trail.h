// Trail: a ribbon of points left behind a moving object (skid marks).
//
// While emitting, the late step adds the object's world position when it has moved at least
// minVertexDistance from the last point; points older than `time` scaled seconds fade out
// and are dropped, emitting or not. Each stretch of emitting is its own stroke: the first
// point laid after a pause is not joined to the one before it, so two skids are never
// bridged by a mark across the road between them; nor is a trail hidden and shown again.
// At start-up the trail takes room for every point its `time` can hold at up to
// kReservedPointsPerSecond late steps a second, so laying marks allocates nothing.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/types.h"

namespace engine {

struct TrailPoint {
    Vec3 position{0, 0, 0};
    double time = 0;     // scaled time it was laid
    bool joined = true;  // drawn joined to the point before it (false: a stroke starts here)
};

class Trail : public Component {
  public:
    bool emitting = true;
    float time = 5;
    float width = 0.2f;
    float minVertexDistance = 0.1f;
    Color color = Color::black();

    // The room comes recycled: a copied car's trail grows into a list a removed one left.
    using Points = std::vector<TrailPoint, recycle::Allocator<TrailPoint>>;
    const Points& points() const { return points_; }
    void clear() { points_.clear(); }

    // A point per late step at most: room for this many steps a second of `time` is taken at
    // start-up (a faster frame rate, or slow motion, grows the list past it).
    static constexpr float kReservedPointsPerSecond = 64;
    static constexpr size_t kMaxReservedPoints = 4096;

    void onStart() override;
    void onLateFrame() override;
    void onHide() override { laying_ = false; }

  private:
    Points points_;
    bool laying_ = false;  // the last late step laid or kept a stroke going
};

}  // namespace engine
