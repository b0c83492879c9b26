// PhysicsWorld: the engine's physics service (engine.service<PhysicsWorld>()).
//
// It owns the simulation and runs in the frame driver's fixed steps (h = 0.02 s):
//   beforePhysicsStep: bring bodies, colliders and wheels in line with the scene (objects
//     shown or hidden, components added, fields changed) and move bodies whose object pose
//     was set by code. A static collider (no body) that found nothing to do for a second of
//     steps sleeps and costs nothing per step until its object or an ancestor is moved, it is
//     shown, hidden, enabled or disabled, a body comes or goes, or Collider::fieldsChanged()
//     is called: shape fields set straight on a sleeping collider wait for one of those;
//   physicsStep: forces, gravity and the drag rule, wheels, exactly one simulation step of
//     h, poses written back to the objects, then trigger enter/exit and collision-start
//     callbacks to the components of both sides (disabled ones too, active objects only).
// A frame without a physics step delivers nothing. Removing or hiding an object inside a
// trigger sends no exit. The same inputs and frame times give the same trajectories.
//
// Rigid bodies, colliders and wheels find the world themselves when created; game code
// only needs it for gravity and raycasts.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/types.h"
#include "platform/physics/collider.h"

namespace engine {

class RigidBody;
class PhysicsWheel;

class PhysicsWorld : public System {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    // Closest hit of solid colliders (triggers too if asked) along a ray; false if none.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 bool hitTriggers = false) const;

    // Steps run so far, and objects in the simulation (for tests and benchmarks).
    uint64_t stepCount() const;
    size_t bodyCount() const;
    size_t colliderCount() const;

    // Registration, called by the components themselves.
    void add(RigidBody& body);
    void add(Collider& collider);
    void add(PhysicsWheel& wheel);
    void remove(RigidBody& body);
    void remove(Collider& collider);
    void remove(PhysicsWheel& wheel);
    // A sleeping collider (static, unchanged for a while) is synced again from the next step:
    // called when it is shown, hidden, enabled or disabled, and by Collider::fieldsChanged().
    void wake(Collider& collider);

    // System hooks.
    void beforePhysicsStep(Engine& engine) override;
    void physicsStep(Engine& engine, float h) override;
    void componentRemoved(Component& component) override;
    void sceneChanged(Engine& engine) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
