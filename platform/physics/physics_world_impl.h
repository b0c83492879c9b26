// Internal to the physics module: the world's state (PhysicsWorld::Impl) and the parts that
// share it. Only the module's sources include this (it pulls in Bullet).
// - physics_world.cpp: bodies, colliders and wheels in and out of Bullet's world, the
//   per-step sync of their poses and shapes, and the step itself;
// - physics_shapes.cpp: Bullet shapes from the colliders' descriptions;
// - physics_rays.cpp: ray queries, the world's and the wheels' own fast path;
// - physics_contacts.cpp: the narrow phase's short ways for trigger pairs, and gathering the
//   step's contacts into trigger and collision events delivered to the components.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_records.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_model.h"

namespace engine {

namespace physics_detail {

// The broadphase mask of a group: which groups it may meet.
int maskFor(int group);

// Bumped whenever a triangle mesh shape is built: a wheel's cached triangles name the build
// they were taken from (main thread only, like the whole physics module).
extern uint64_t gMeshShapeBuilds;

// Which body a Bullet object moves with (0: none); a trigger never overlaps its own body.
inline int bodyTag(const btCollisionObject* o) {
    return o->getUserIndex2();
}

struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return true;
        const int ta = bodyTag(a), tb = bodyTag(b);
        return !(ta != 0 && ta == tb);
    }
};

struct PairState {
    std::pair<uint64_t, uint64_t> key;  // the two colliders' ids, lower first
    ColliderRecord* a = nullptr;        // lower id
    ColliderRecord* b = nullptr;
    bool trigger = false;
    bool overlapping = false;  // trigger pairs
    bool touching = false;     // collision pairs
};

struct StepPair {
    std::pair<uint64_t, uint64_t> key;  // the two colliders' ids, lower first
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
    bool trigger = false;
    bool overlap = false;  // trigger: a point at or inside the surface
    bool any = false;      // collision: the manifold still holds points
    bool touch = false;    // collision: a point touching or carrying an impulse
    Vec3 impulseOnA{0, 0, 0};
    std::vector<ContactPoint> contactsOnA;
};

// Bullet's pools of contact manifolds and collision algorithms, sized for the game's scenes.
btDefaultCollisionConstructionInfo poolSizes();

}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl {
    // The dispatcher knows its world, so the narrow phase can take the short ways for
    // trigger pairs (nearCallback).
    struct Dispatcher : btCollisionDispatcher {
        Impl* impl = nullptr;
        using btCollisionDispatcher::btCollisionDispatcher;
    };

    PhysicsWorld& self;
    Engine& engine;
    btDefaultCollisionConfiguration config{poolSizes()};
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;
    Vec3 gravity{0, -9.81f, 0};
    uint64_t nextId = 1;
    uint64_t steps = 0;
    uint64_t bodyGeneration = 1;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // The colliders synced each step (the others sleep), in the order they were added, and
    // the ones woken since the last sync, which join them there.
    std::vector<ColliderRecord*> awake, woken;
    std::vector<Ref<SceneObject>> poseHits;  // scratch of sync
    size_t poseReader = 0;                   // the engine's pose watch reader
    uint64_t sleepGeneration = 0;            // bodyGeneration the sleepers were sent to sleep at
    std::vector<std::unique_ptr<WheelRecord>> wheels;
    // Pairs touching after the last step, by key; rebuilt each step into the second list.
    std::vector<PairState> pairs, nextPairs;
    // Shapes replaced during a sync are freed at its end, once no compound refers to them.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<btTriangleMesh>> retiredMeshes;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;

    Impl(PhysicsWorld& s, Engine& e);
    ~Impl();

    // --- Registration (physics_world.cpp) ------------------------------------------------------

    template <class R, class V>
    static void eraseRecord(V& list, R* rec) {
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == rec; }),
            list.end());
    }
    void removeBody(BodyRecord* b);
    void removeCollider(ColliderRecord* c);
    void removeWheel(WheelRecord* w);
    void freeRetired();
    void dropPairs(const ColliderRecord& c);

    // Shapes (physics_shapes.cpp).
    static std::unique_ptr<btCollisionShape> buildShape(const ShapeDesc& d, Vec3 scale, bool hull,
                                                        std::unique_ptr<btTriangleMesh>& tris);
    static btTransform colliderWorld(const Collider& c, const ShapeDesc& d);
    static btTransform bodyWorld(const BodyRecord& b);

    // Bodies and colliders in and out of Bullet's world (physics_world.cpp).
    void takeOut(BodyRecord& b);
    void rebuildBody(BodyRecord& b);
    void leave(ColliderRecord& c, bool forget);
    void placeStandalone(ColliderRecord& c);
    void enter(ColliderRecord& c, BodyRecord* owner, BodyRecord* attached, int group);
    bool syncCollider(ColliderRecord& c);  // true: nothing about it changed
    void wake(ColliderRecord& c);
    void wakeAll();
    void wakeUnder(SceneObject& o);
    void gatherWoken();
    void syncBody(BodyRecord& b);
    void syncWheel(WheelRecord& w);
    void sync();

    // The narrow phase for trigger pairs (physics_contacts.cpp).
    SeenPose* seenOf(const btCollisionObject* o) const;
    bool movedSinceLastStep(const btCollisionObject* o) const;
    static bool containsItsCentre(const btCollisionShape* shape);
    bool triggerSurelyOverlaps(const btCollisionObject* trigger, const btCollisionObject* other,
                               btBroadphasePair& pair);
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                             const btDispatcherInfo& info);

    // Stepping (physics_world.cpp).
    void integrateForces(float h);
    ColliderRecord* colliderOf(const btCollisionObject* o, int index) const;
    void keepListRoom();
    void step(float h);

    // --- Rays (physics_rays.cpp) -----------------------------------------------------------

    struct RayQuery;
    static bool rayBox(const btTransform& boxT, const btVector3& half, const btVector3& from,
                       const btVector3& to, btScalar& fraction, btVector3& normal);
    static bool rayNearGround(WheelRecord::NearGround& near, const btCollisionObject* o,
                              const btBvhTriangleMeshShape* mesh, const btTransform& t,
                              const btVector3& from, const btVector3& to, unsigned flags,
                              btScalar best, btScalar& fraction, btVector3& normal);
    // A wheel's ray (`near` set) only reports the collider, not its body and object.
    bool castRay(const Vec3& from, const Vec3& to, const btCollisionObject* skip, int mask,
                 RaycastHit& hit, WheelRecord::NearGround* near = nullptr) const;
    bool rayResult(const RayQuery& q, const Vec3& from, const Vec3& to, RaycastHit& hit) const;

    // The wheels' rays: the static solids near each wheel, kept until the static layout changes.
    uint64_t staticLayout = 1;
    bool wheelShortcut = false;  // this step: no body sits in the broadphase's fixed set
    void staticsChanged(const ColliderRecord& c);
    static bool rayMeetsNode(const RayQuery& q, const btDbvtNode* node);
    static void walkRay(RayQuery& q, const btDbvtNode* node);
    static void gatherStatics(WheelRecord::NearStatics& near, const btDbvtNode* node,
                              const btDbvtVolume& box);
    void prepareWheelRays();
    bool castWheelRay(WheelRecord& w, const Vec3& from, const Vec3& to,
                      const btCollisionObject* skip, RaycastHit& hit);

    // The wheels' ground query: the world's ray, solid colliders only.
    struct Ground final : WheelGround {
        Impl& world;
        explicit Ground(Impl& w) : world(w) {}
        bool cast(WheelRecord& wheel, const Vec3& from, const Vec3& to,
                  const btCollisionObject* skip, RaycastHit& hit) override {
            return world.castWheelRay(wheel, from, to, skip, hit);
        }
    };
    WheelModel wheelModel;
    Ground wheelGround{*this};

    // --- Contacts (physics_contacts.cpp) ----------------------------------------------------

    void gatherAndDeliver();
    StepPair& stepPairFor(ColliderRecord* a, ColliderRecord* b);

    // Scratch of gatherAndDeliver, kept so a step allocates nothing once it has grown.
    struct TriggerEvent {
        bool enter;
        Ref<Collider> a, b;
    };
    struct CollisionEvent {
        Ref<Collider> a, b;
        size_t pair;  // in stepPairs
        Vec3 velA, velB;
    };
    std::vector<StepPair> stepPairs;
    size_t stepPairCount = 0, lastStepPair = 0;
    // This step's trigger pairs found overlapping without contact points (trigger first).
    std::vector<std::pair<ColliderRecord*, ColliderRecord*>> surelyOverlapping;
    btManifoldArray manifoldScratch;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<CollisionEvent> collisionEvents;
    std::vector<Component*> listenerScratch;
    Collision collisionOnA, collisionOnB;
};

}  // namespace engine
