// Colliders: the shapes that bodies collide with, and trigger volumes.
//
// Contract:
// - A collider belongs to the nearest RigidBody on its object or an ancestor (attachedBody);
//   without one it is static level geometry. Its shape follows its object's world pose and
//   scale; `center` is in the object's local frame.
// - A static collider that nothing moved or changed for a second sleeps (see fieldsChanged).
// - Only enabled colliders on active objects take part. A hidden object's colliders leave
//   the world and come back when it is shown again; leaving sends no trigger exit.
// - A trigger (isTrigger) reports overlaps instead of colliding: onTriggerEnter/Exit go to
//   the components of both sides (the collider's object and its body's object), disabled
//   ones too. It needs a rigid body on one side; static–static and trigger–trigger pairs
//   report nothing. The argument is the other collider.
// - A collision start (onCollisionStart) is reported once, in the step a pair of colliders
//   begins touching, when one of them belongs to a dynamic body. Collision holds the other
//   side, the total impulse of that step's contacts and the contact points in solver order.
// - MeshCollider: a static triangle mesh, or a convex hull when `convex` is set or when it
//   belongs to a dynamic body (moving triangle meshes do not collide well) or is a trigger.
//   It uses `mesh` when set, else its object's MeshHolder mesh. setMesh() and any change
//   to the mesh's version rebuild the shape at the next step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/types.h"
#include "platform/render/mesh.h"

namespace engine {

class RigidBody;
class SceneObject;

namespace physics_detail {
struct ColliderRecord;
class WheelModel;
}  // namespace physics_detail

// What a collider's shape is made of; the physics world rebuilds a shape when it changes.
struct ShapeDesc {
    enum class Kind { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    Vec3 center{0, 0, 0};
    Vec3 size{0, 0, 0};  // box: full size
    float radius = 0;
    float height = 0;   // capsule: full height, caps included
    int direction = 1;  // capsule axis: 0 x, 1 y, 2 z
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    uint64_t revision = 0;  // bumped by MeshCollider::setMesh
    bool convex = false;
    bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
  public:
    bool isTrigger = false;

    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    // The body this collider moves with (on its object or the nearest ancestor), or null.
    RigidBody* attachedBody() const;
    // World-space box around the shape.
    Bounds bounds() const;
    // Whether the collider is in the simulation right now.
    bool inWorld() const;

    virtual ShapeDesc shape() const = 0;
    // Shape fields (isTrigger, center, size, ...) set in code on a collider that has stood
    // still for a while are seen at the next step once this is called (moving, showing,
    // hiding, enabling or disabling it does the same).
    void fieldsChanged();

    void onCreate() override;
    void onShow() override;
    void onHide() override;

  private:
    friend class PhysicsWorld;
    friend class physics_detail::WheelModel;
    physics_detail::ColliderRecord* record_ = nullptr;  // owned by the physics world
};

class BoxCollider : public Collider {
  public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
    ShapeDesc shape() const override;
};

class SphereCollider : public Collider {
  public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider : public Collider {
  public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // 0 x, 1 y, 2 z
    ShapeDesc shape() const override;
};

class MeshCollider : public Collider {
  public:
    MeshPtr mesh;  // explicit mesh; empty: the object's MeshHolder mesh
    bool convex = false;

    // Replaces the collision mesh (also when it is the same mesh, changed in place).
    void setMesh(MeshPtr m);
    // The mesh in use (explicit or the holder's), or null.
    const Mesh* currentMesh() const;
    ShapeDesc shape() const override;

  private:
    uint64_t rebuilds_ = 0;  // bumped by setMesh so the same mesh is rebuilt too
};

struct ContactPoint {
    Vec3 point{0, 0, 0};   // world, midway between the two surfaces
    Vec3 normal{0, 0, 0};  // world, pointing from the other side towards the receiver
    float separation = 0;  // negative while penetrating
};

// A collision as seen by one side; the other side's fields name the other collider.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    SceneObject* object = nullptr;   // the other collider's object
    RigidBody* body = nullptr;       // the other side's body, null for static geometry
    Vec3 relativeVelocity{0, 0, 0};  // other body's velocity minus the receiver's, before the step
    Vec3 impulse{0, 0, 0};           // total over the step's contacts, N·s, on the receiver
    std::vector<ContactPoint> contacts;  // in solver order
};

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    SceneObject* object = nullptr;  // the collider's object
};

}  // namespace engine
