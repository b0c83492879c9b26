// Internal to the physics module: what the world keeps per body, collider and wheel.
// Only the module's sources include this (it pulls in Bullet).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/physics/collider.h"

namespace engine {
class RigidBody;
class PhysicsWheel;
class PhysicsWorld;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// Broadphase groups. Masks (physics_world.cpp) keep out the pairs that report nothing:
// static–static, kinematic–static, kinematic–kinematic and trigger–trigger.
enum Group : int {
    kStatic = 1,
    kDynamic = 2,
    kKinematic = 4,
    kTriggerStatic = 8,  // trigger without a body
    kTriggerBody = 16,   // trigger riding on a body
};

// What a Bullet object's user pointer names.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

struct BodyRecord;

// The pose the narrow phase saw an object at in a given step: a trigger pair whose two sides
// have not moved since the last step keeps its contacts instead of being tested again.
struct SeenPose {
    btTransform pose;
    uint64_t step = 0;
    bool moved = true;
};

struct ColliderRecord {
    PhysicsWorld* world = nullptr;
    Collider* comp = nullptr;
    Ref<Collider> ref;
    uint64_t id = 0;
    bool inWorld = false;
    bool trigger = false;           // isTrigger when placed
    BodyRecord* owner = nullptr;    // solid collider inside this body's compound shape
    RigidBody* attached = nullptr;  // body it moves with (solid or trigger), cached
    uint64_t attachedGeneration = 0;
    int group = 0;
    uint64_t stamp = 0;                         // object's pose stamp when last seen in place
    btTransform local;                          // in the owner's centre-of-mass frame
    std::unique_ptr<btCollisionObject> object;  // its own object: static solid or trigger
    // The built shape and what it was built from.
    ShapeDesc desc;
    Vec3 scale{1, 1, 1};
    bool hull = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    SeenPose seen;
    // A static collider with nothing to do for a while sleeps: it leaves the per-step sync
    // until it is moved, shown, hidden, enabled, disabled or told its fields changed.
    bool asleep = false;
    bool listed = false;     // in the world's list of colliders to sync
    bool meshShape = false;  // a MeshCollider (its mesh may change in place): never sleeps
    int quietSyncs = 0;      // syncs in a row that found nothing to do
};

struct BodyRecord {
    PhysicsWorld* world = nullptr;
    RigidBody* comp = nullptr;
    uint64_t id = 0;
    bool inWorld = false;  // wanted in the simulation (object active)
    bool added = false;    // currently in the Bullet world
    bool dirty = true;     // compound shape or mass properties need rebuilding
    bool kinematic = false;
    float mass = 1;
    Vec3 com{0, 0, 0};
    uint64_t stamp = 0;  // object's pose stamp after the last write-back or push
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRecord*> children;  // compound child order
    // Scratch for one step.
    Vec3 v{0, 0, 0}, w{0, 0, 0};
    Vec3 preVelocity{0, 0, 0};
    Mat3 invInertia{0.f};
    float invMass = 0;
    Vec3 comWorld{0, 0, 0};
    SeenPose seen;
};

struct WheelRecord {
    PhysicsWorld* world = nullptr;
    PhysicsWheel* comp = nullptr;
    uint64_t id = 0;
    BodyRecord* body = nullptr;
    uint64_t bodyGeneration = 0;
    uint64_t stamp = 0;
    bool active = false;
    // Scratch for one step.
    bool hit = false;
    Vec3 point{0, 0, 0}, normal{0, 0, 0};
    Vec3 rc{0, 0, 0};  // contact point relative to the chassis centre of mass
    Vec3 fwd{0, 0, 0}, side{0, 0, 0};
    ColliderRecord* ground = nullptr;
    BodyRecord* groundBody = nullptr;
    float load = 0;                // N
    float limitF = 0, limitS = 0;  // friction impulse limits for this step
    float accF = 0, accS = 0, accB = 0;
    float invMassF = 0, invMassS = 0;
    float radius = 1, inertia = 1;
    float slipVelF = 0, slipVelS = 0;  // last step's slip speeds, m/s
    Quat rot{1, 0, 0, 0};              // the wheel object's rotation in the world
    Vec3 anchor{0, 0, 0};              // where its ray starts
    Vec3 up{0, 1, 0};                  // the wheel's up axis in the world
    float travel = 0;                  // suspension travel, m
    float reach = 0;                   // compression, m (may pass the full travel)
    float omega = 0;                   // spin during the tyre passes, rad/s
    float brakeCap = 0;                // brake and rolling-resistance impulse this step, N·m·s
    bool grips = false;                // both friction limits above 0
    // The steer rotation for the steer angle it was made for (bit for bit).
    bool steerKnown = false;
    float steerFor = 0;
    Quat steer{1, 0, 0, 0};
    // The triangles of a mesh ground near the wheel's last ray (see PhysicsWorld::Impl).
    struct NearGround {
        const btCollisionObject* object = nullptr;
        uint64_t shapeBuild = 0;         // which build of the world's mesh shapes it was taken from
        btTransform pose;                // the object's pose then
        btTransform inverse;             // and its inverse
        btVector3 min, max;              // the box they were gathered for, in the mesh's frame
        std::vector<btVector3> corners;  // three per triangle, in the mesh's tree order
        std::vector<btVector3> boxes;    // two per triangle: its bounds, widened a little
        std::vector<int> parts, indices;
        // The ones of those whose box meets a smaller box around the ray (in their order).
        btVector3 closeMin, closeMax;
        bool closeKnown = false;
        std::vector<uint32_t> close;
    } near;
    // The static solid colliders whose broadphase bounds meet a box around the wheel's last
    // ray (see PhysicsWorld::Impl): valid while no static solid entered, left or moved.
    struct NearStatics {
        uint64_t layout = 0;  // the world's static layout count they were gathered at (0: none)
        btVector3 min, max;   // the box they were gathered for, in the world
        std::vector<const btBroadphaseProxy*> proxies;
    } statics;
};

// Velocity of a point moving with a body (this step's scratch velocities).
inline Vec3 pointVelocity(const BodyRecord& b, const Vec3& p) {
    return b.v + glm::cross(b.w, p - b.comWorld);
}

// An impulse on a dynamic body at `r` from its centre of mass (scratch velocities only).
inline void applyImpulseAt(BodyRecord& b, const Vec3& j, const Vec3& r) {
    if (b.kinematic || !b.added) return;
    b.v += j * b.invMass;
    b.w += b.invInertia * glm::cross(r, j);
}

// An impulse at a world point on a dynamic body.
inline void applyImpulse(BodyRecord& b, const Vec3& j, const Vec3& at) {
    if (b.kinematic || !b.added) return;
    applyImpulseAt(b, j, at - b.comWorld);
}

}  // namespace engine::physics_detail
