/*
 * Keeps each tracked body's pose from before a physics step and uses it to work out a drawing
 * offset. Entries are made by track(), filled by beforePhysicsStep() and read by correction(),
 * which falls back to identity when it has nothing usable.
 */
#include "platform/gl/pose_interpolation.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"

namespace engine {

void PoseInterpolation::track(RigidBody& body) {
    auto [it, added] = tracked_.try_emplace(&body);
    // A new body can occupy the address of an old one, so the stored reference is checked too. A
    // matching entry is left alone, keeping its previous pose across repeated calls.
    if (added || it->second.body.get() != &body) {
        it->second = Tracked{};
        it->second.body = body.ref<RigidBody>();
    }
}

void PoseInterpolation::beforePhysicsStep(Engine& engine) {
    const uint64_t step = engine.time().physicsStepCount;
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        RigidBody* b = it->second.body.get();
        if (!b) {
            it = tracked_.erase(it);
            continue;
        }
        it->second.previousPosition = b->object().position();
        it->second.previousRotation = b->object().rotation();
        it->second.step = step;
        it->second.hasPrevious = true;
        ++it;
    }
}

Mat4 PoseInterpolation::correction(const RigidBody& body) const {
    auto it = tracked_.find(&body);
    if (it == tracked_.end() || it->second.body.get() != &body ||
        body.interpolation == Interpolation::None)
        return Mat4(1.f);
    const Tracked& t = it->second;
    const TimeState& ts = engine_.time();
    // The fallback step keeps the division below from dividing by zero.
    const float h = ts.fixedDeltaTime > 0 ? ts.fixedDeltaTime : 0.02f;
    const float ahead = static_cast<float>(std::max(0.0, ts.time - ts.fixedTime));
    const SceneObject& o = body.object();
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    Vec3 drawPos = pos;
    Quat drawRot = rot;
    if (body.interpolation == Interpolation::Interpolate) {
        // The previous pose must be from before the latest step, or there is nothing to blend.
        if (!t.hasPrevious || t.step != ts.physicsStepCount) return Mat4(1.f);
        if (glm::length(pos - t.previousPosition) > kJumpDistance) return Mat4(1.f);
        // With a step of 0.02 and a frame 0.005 past it, a is 0.25: a quarter of the way from the
        // previous pose to the current one.
        const float a = std::clamp(ahead / h, 0.f, 1.f);
        drawPos = glm::mix(t.previousPosition, pos, a);
        drawRot = glm::slerp(t.previousRotation, rot, a);
    } else {
        // Prediction is capped at one step and leaves rotation unchanged.
        drawPos = pos + body.velocity() * std::min(ahead, h);
    }
    const Mat4 drawn = glm::translate(Mat4(1.f), drawPos) * glm::mat4_cast(drawRot);
    const Mat4 actual = glm::translate(Mat4(1.f), pos) * glm::mat4_cast(rot);
    // Undoes the simulated pose, then applies the drawn one, so it must multiply a world matrix
    // from the left.
    return drawn * glm::inverse(actual);
}

}  // namespace engine
