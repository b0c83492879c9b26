/*
 * Stores keyframes and samples the curve between them. The constructors sort the keys once and
 * addKey inserts at the right place, so the list is in time order whenever evaluate runs. evaluate
 * depends on that order: it finds the segment by binary search and blends the two keys around the
 * asked time.
 */
#include "platform/anim/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

Curve::Curve(std::initializer_list<Keyframe> keys) : Curve(std::vector<Keyframe>(keys)) {}

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // The sort is stable, so keys that share a time keep their given order; between the ends, the
    // last of them starts the next segment.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope falls back to 0.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return Curve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

Curve Curve::constant(float value) {
    return Curve({Keyframe{0, value, 0, 0}});
}

size_t Curve::addKey(Keyframe k) {
    // The new key goes after existing keys of the same time, matching the constructor's order.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    it = keys_.insert(it, k);
    return static_cast<size_t>(it - keys_.begin());
}

float Curve::startTime() const {
    return keys_.empty() ? 0.f : keys_.front().time;
}
float Curve::endTime() const {
    return keys_.empty() ? 0.f : keys_.back().time;
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (keys_.size() == 1 || !(t > keys_.front().time))
        return keys_.front().value;  // NaN holds the start
    if (t >= keys_.back().time) return keys_.back().value;
    // First key strictly after t; t lies in [k0.time, k1.time).
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const Keyframe& key) { return x < key.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float m0 = k0.outTangent, m1 = k1.inTangent;
    // This must come before the blend, where infinity times a zero weight would give NaN.
    if (std::isinf(m0) || std::isinf(m1)) return k0.value;
    const float d = k1.time - k0.time;
    if (d <= 0) return k1.value;
    // For keys (0, 0) and (2, 10) with slopes 5, t = 1 gives s = 0.5 and d = 2; the four terms are
    // 0 + 1.25 + 5 - 1.25 = 5.
    const float s = (t - k0.time) / d;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * d * m0 +
           (-2 * s3 + 3 * s2) * k1.value + (s3 - s2) * d * m1;
}

}  // namespace engine
