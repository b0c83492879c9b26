// Curve: a keyframe curve of one real value over time (steering by speed, torque by revs,
// animation tracks).
//
// Keys are kept sorted by time. No keys evaluates to 0, one key to its value. Outside the
// keys the curve holds the first or last value. Between two keys it is the cubic Hermite
// segment built from the left key's out-tangent and the right key's in-tangent (slopes in
// value per second); an infinite tangent on either side makes the segment a step that holds
// the left value until the right key.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class Curve {
  public:
    Curve() = default;
    Curve(std::initializer_list<Keyframe> keys);
    explicit Curve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static Curve linear(float t0, float v0, float t1, float v1);
    static Curve constant(float value);

    float evaluate(float t) const;
    // Inserts in time order; returns its index.
    size_t addKey(Keyframe k);
    size_t addKey(float time, float value) { return addKey(Keyframe{time, value, 0, 0}); }
    const std::vector<Keyframe>& keys() const { return keys_; }
    size_t length() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    // Time of the first and last key (0 when empty).
    float startTime() const;
    float endTime() const;

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
