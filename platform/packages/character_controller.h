// CharacterController: walks an on-foot character by the input axes.
//
// Put it on the character's root together with a kinematic RigidBody and a solid collider
// (a capsule), so that the character enters trigger volumes and the components on it see
// onTriggerEnter. Every physics step while enabled it reads "Vertical" and "Horizontal",
// moves at walkSpeed (runSpeed with left Shift) in that direction — relative to the `view`
// object's heading when one is set (the camera), else to the world — turns to face where it
// walks, and keeps its feet on the ground below it (a downward ray; it falls at fallSpeed
// when there is none within reach). walking() tells the character's animation whether
// it is on the move; with `walkParameter` set, the Animator on the same object gets that
// boolean parameter too, so the figure stands still when nothing moves it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

class CharacterController : public engine::Component {
  public:
    engine::Ref<engine::SceneObject> view;  // heading reference (usually the camera)
    float walkSpeed = 2.5f;                 // m/s
    float runSpeed = 5;                     // m/s
    float turnSpeed = 540;                  // degrees per second
    float stepHeight = 0.5f;                // how far above the feet the ground ray starts
    float groundReach = 1.5f;               // how far below the feet ground is looked for
    float fallSpeed = 9;                    // m/s without ground in reach
    std::string walkParameter;              // Animator boolean set to walking(); empty: none

    void onPhysicsStep() override;
    void onHide() override;
    bool grounded() const { return grounded_; }
    bool walking() const { return walking_; }

  private:
    bool groundBelow(const engine::Vec3& feet, engine::Vec3& ground) const;
    void showWalking(bool moving);
    bool grounded_ = false;
    bool walking_ = false;
    bool shown_ = false;  // the animator has been told at least once
};
