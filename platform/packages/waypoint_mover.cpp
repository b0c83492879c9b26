/*
 * Spends a distance budget of speed times frame time along the list of points, carrying what is
 * left over at one point on towards the next.
 */
#include "platform/packages/waypoint_mover.h"

#include <cmath>

#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"

namespace m = engine::math;

void WaypointMover::onFrame() {
    if (movementSpeed <= 0 || finished_ || points.empty()) return;
    float step = movementSpeed * deltaTime();
    // A few points can be passed in one long frame; bounded so a list of dead points ends.
    for (size_t tries = 0; tries < points.size() && step > 0; ++tries) {
        // Checked before the index is used, so the end is noticed on the pass after the last point
        // was reached. Once finished_ is set, later frames return at once.
        if (current_ >= points.size()) {
            if (!loop) {
                finished_ = true;
                return;
            }
            current_ = 0;
        }
        engine::SceneObject* p = points[current_].get();
        if (!p) {
            ++current_;
            continue;
        }
        engine::Vec3 here = object().position();
        engine::Vec3 to = p->position() - here;
        float dist = m::magnitude(to);
        engine::Vec3 flat(to.x, 0, to.z);
        // A point straight above or below gives no heading, so the object keeps its yaw.
        if (m::magnitude(flat) > 1e-4f) {
            float yaw = m::atan2(flat.x, flat.z) * m::kRad2Deg;
            engine::Vec3 e = object().eulerAngles();
            e.y = m::moveTowardsAngle(e.y, yaw, turnSpeed * deltaTime());
            object().setEulerAngles(e);
        }
        if (dist > step) {
            // With 0.5 m to spend and 2 m to go, it moves a quarter of the way.
            object().setPosition(here + to * (step / dist));
            return;
        }
        object().setPosition(p->position());
        step -= dist;
        ++current_;
    }
}
