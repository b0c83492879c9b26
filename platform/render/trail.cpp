/*
 * Grows and ages a trail's points once per late step: expired ones go first, then a new one may be
 * added, with laying_ deciding whether it joins the last.
 */
#include "platform/render/trail.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"

namespace engine {

void Trail::onStart() {
    // Negated so that NaN is turned away along with zero and negative times.
    if (!(time > 0)) return;
    const float points =
        std::ceil(std::min(time * kReservedPointsPerSecond, float(kMaxReservedPoints))) + 1;
    // The default time of 5 reserves 5 * 64 + 1 = 321 points; the second min takes the extra one
    // off again at the cap.
    points_.reserve(std::min(static_cast<size_t>(points), kMaxReservedPoints));
}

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
        // Also taken when every earlier point has expired, as there is nothing left to join to.
        points_.push_back({here, now, false});
    } else if (glm::length(here - points_.back().position) >= minVertexDistance) {
        points_.push_back({here, now, true});
    }
    laying_ = true;
}

}  // namespace engine
