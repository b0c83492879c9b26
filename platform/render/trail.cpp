#include "platform/render/trail.h"

#include <algorithm>

#include "platform/core/scene_object.h"

namespace engine {

void Trail::onLateFrame() {
    const double now = this->Component::time();
    points_.erase(std::remove_if(points_.begin(), points_.end(),
                                 [&](const TrailPoint& p) { return now - p.time > time; }),
                  points_.end());
    if (!emitting) return;
    const Vec3 here = object().position();
    if (points_.empty() || glm::length(here - points_.back().position) >= minVertexDistance)
        points_.push_back({here, now});
}

}  // namespace engine
