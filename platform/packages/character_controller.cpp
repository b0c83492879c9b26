/*
 * Moves a character once per physics step from the input axes. The step builds a direction, turns
 * it to the view's heading, advances and faces the object along it, then asks groundBelow()
 * whether to snap the feet to a surface or fall. showWalking() comes last and passes the walking
 * state to the Animator only when it has changed or hasn't been sent since the last hide.
 */
#include "platform/packages/character_controller.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"

namespace m = engine::math;

bool CharacterController::groundBelow(const engine::Vec3& feet, engine::Vec3& ground) const {
    auto& world = engine().service<engine::PhysicsWorld>();
    engine::Vec3 origin = feet + engine::Vec3(0, stepHeight, 0);
    // Measured from the raised origin: with the defaults the ray is 2 m long, from 0.5 above the
    // feet to 1.5 below.
    float reach = stepHeight + groundReach;
    // The ray may first meet the character's own collider: look again from just below it.
    for (int i = 0; i < 4 && reach > 0; ++i) {
        engine::RaycastHit hit;
        if (!world.raycast(origin, {0, -1, 0}, reach, hit)) return false;
        if (hit.object && hit.object->isChildOf(object())) {
            // The extra centimetre gets past the surface just hit; a hit at 0.3 leaves 0.31 less
            // reach, so the lowest point searched stays the same.
            float skip = hit.distance + 0.01f;
            origin.y -= skip;
            reach -= skip;
            continue;
        }
        ground = hit.point;
        return true;
    }
    return false;
}

void CharacterController::onHide() {
    walking_ = false;
    shown_ = false;
}

void CharacterController::showWalking(bool moving) {
    // Must be worked out before walking_ is overwritten.
    const bool changed = moving != walking_ || !shown_;
    walking_ = moving;
    if (!changed || walkParameter.empty()) return;
    shown_ = true;
    if (auto* animator = object().getComponent<engine::Animator>())
        animator->setBool(walkParameter, moving);
}

void CharacterController::onPhysicsStep() {
    auto& input = engine().service<engine::Input>();
    engine::Vec3 move(input.getAxis("Horizontal"), 0, input.getAxis("Vertical"));
    // Caps diagonals, where (1, 1) would be 1.41 times too fast, but keeps smaller axis values for
    // slow starts.
    if (m::magnitude(move) > 1) move = m::normalize(move);
    if (engine::SceneObject* v = view.get()) {
        engine::Vec3 f = v->forward();
        // Only the heading is used, so a camera tilted down doesn't slow the walk.
        float yaw = m::atan2(f.x, f.z) * m::kRad2Deg;
        move = m::rotateVector(m::axisAngle(yaw, {0, 1, 0}), move);
    }
    const float h = deltaTime();
    const float speed = input.getKey(engine::Key::LeftShift) ? runSpeed : walkSpeed;
    engine::Vec3 pos = object().position() + move * (speed * h);

    const bool moving = m::magnitude(move) > 0.05f;
    if (moving) {
        float yaw = m::atan2(move.x, move.z) * m::kRad2Deg;
        engine::Vec3 e = object().eulerAngles();
        e.y = m::moveTowardsAngle(e.y, yaw, turnSpeed * h);
        object().setEulerAngles(e);
    }

    engine::Vec3 ground;
    grounded_ = groundBelow(pos, ground);
    if (grounded_)
        pos.y = ground.y;
    else
        pos.y -= fallSpeed * h;
    object().setPosition(pos);
    showWalking(moving);
}
