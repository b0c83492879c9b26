#include "platform/render/trail.h"

#include <algorithm>

#include "platform/core/scene_object.h"

namespace engine {

void Trail::onLateFrame() {
    const double now = this->Component::time();
    points_.erase(std::remove_if(points_.begin(), points_.end(),
                                 [&](const TrailPoint& p) { return now - p.time > time; }),
                  points_.end());
    if (!emitting) {
        laying_ = false;
        return;
    }
    const Vec3 here = object().position();
    if (!laying_ || points_.empty()) {
        points_.push_back({here, now, false});
    } else if (glm::length(here - points_.back().position) >= minVertexDistance) {
        points_.push_back({here, now, true});
    }
    laying_ = true;
}

}  // namespace engine
