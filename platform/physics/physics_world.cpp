#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/physics/physics_records.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_model.h"

namespace engine {

using namespace physics_detail;

namespace {

int maskFor(int group) {
    switch (group) {
        case kStatic: return kDynamic | kTriggerBody;
        case kDynamic: return kStatic | kDynamic | kKinematic | kTriggerStatic | kTriggerBody;
        case kKinematic: return kDynamic | kTriggerStatic | kTriggerBody;
        case kTriggerStatic: return kDynamic | kKinematic;
        case kTriggerBody: return kStatic | kDynamic | kKinematic;
        default: return 0;
    }
}

// Bumped whenever a triangle mesh shape is built: a wheel's cached triangles name the build
// they were taken from (main thread only, like the whole physics module).
uint64_t gMeshShapeBuilds = 0;

// Which body a Bullet object moves with (0: none); a trigger never overlaps its own body.
int bodyTag(const btCollisionObject* o) { return o->getUserIndex2(); }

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

// Closest ray hit that can skip one object and remembers which compound child it hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* skip = nullptr;
    int childIndex = -1;
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == skip) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        childIndex = (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
                         ? r.m_localShapeInfo->m_triangleIndex
                         : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

Mat3 toMat3(const btMatrix3x3& m) {
    // glm is column-major: Mat3[c][r].
    Mat3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c][r] = m[r][c];
    return out;
}

template <class F>
void guardedCall(Component& c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::error(std::string(c.typeName()) + " " + hook + " on '" + c.object().path() +
                   "' failed: " + e.what());
    } catch (...) {
        log::error(std::string(c.typeName()) + " " + hook + " on '" + c.object().path() +
                   "' failed");
    }
}

// The objects that hear about a collider's contacts: its own and its body's.
struct Listeners {
    Ref<SceneObject> objects[2];
    int count = 0;
};
Listeners listeners(Collider& c) {
    Listeners out;
    out.objects[out.count++] = c.object().ref();
    if (RigidBody* b = c.attachedBody())
        if (&b->object() != &c.object()) out.objects[out.count++] = b->object().ref();
    return out;
}

// Each component of the listening objects, from a list taken before the first call (a call
// may add components); `scratch` holds that list.
template <class F>
void tellObjects(const Listeners& targets, std::vector<Component*>& scratch, const char* hook, F&& fn) {
    for (int i = 0; i < targets.count; ++i) {
        const Ref<SceneObject>& r = targets.objects[i];
        SceneObject* o = r.get();
        if (!o || !o->activeInHierarchy()) continue;
        scratch.clear();
        for (auto& c : o->components())
            if (!c->removed()) scratch.push_back(c.get());
        for (Component* c : scratch) {
            if (!r.get() || !o->activeInHierarchy()) break;
            guardedCall(*c, hook, [&] { fn(*c); });
        }
    }
}

}  // namespace

struct PairState {
    std::pair<uint64_t, uint64_t> key;  // the two colliders' ids, lower first
    ColliderRecord* a = nullptr;  // lower id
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

namespace {
// Bullet's pools of contact manifolds and collision algorithms are made whole up front
// (4096 each by default, 4.4 MB); the game's scenes have at most a few dozen touching pairs.
// A pool that runs out falls back to the heap.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}
}  // namespace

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
    std::vector<std::unique_ptr<WheelRecord>> wheels;
    // Pairs touching after the last step, by key; rebuilt each step into the second list.
    std::vector<PairState> pairs, nextPairs;
    // Shapes replaced during a sync are freed at its end, once no compound refers to them.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<btTriangleMesh>> retiredMeshes;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;

    Impl(PhysicsWorld& s, Engine& e) : self(s), engine(e) {
        world.setGravity(btVector3(0, 0, 0));  // gravity is ours, applied with the drag rule
        // Static objects keep their bounds until code moves them (placeStandalone); bodies
        // refresh theirs every step.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        dispatcher.impl = this;
        dispatcher.setNearCallback(&Impl::nearCallback);
        keepListRoom();
    }

    ~Impl() {
        for (auto& b : bodies)
            if (b->added) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->object && c->inWorld && !c->owner) world.removeCollisionObject(c->object.get());
    }

    // --- Registration ----------------------------------------------------------------------

    template <class R, class V>
    static void eraseRecord(V& list, R* rec) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == rec; }),
                   list.end());
    }

    void removeBody(BodyRecord* b) {
        takeOut(*b);
        for (auto& c : colliders)
            if (c->attached == b->comp) c->attached = nullptr;
        for (auto& w : wheels)
            if (w->body == b) w->body = nullptr;
        b->comp->record_ = nullptr;
        retiredCompounds.push_back(std::move(b->compound));
        eraseRecord(bodies, b);
        ++bodyGeneration;
        freeRetired();
    }

    void removeCollider(ColliderRecord* c) {
        leave(*c, true);
        c->comp->record_ = nullptr;
        // A body compound may still list it until its rebuild; rebuild now.
        for (auto& b : bodies)
            if (b->added && std::find(b->children.begin(), b->children.end(), c) != b->children.end())
                rebuildBody(*b);
        for (auto& b : bodies) {
            auto& ch = b->children;
            ch.erase(std::remove(ch.begin(), ch.end(), c), ch.end());
        }
        for (auto& w : wheels)
            if (w->ground == c) w->ground = nullptr;
        eraseRecord(colliders, c);
        freeRetired();
    }

    void removeWheel(WheelRecord* w) {
        w->comp->record_ = nullptr;
        eraseRecord(wheels, w);
    }

    void freeRetired() {
        retiredCompounds.clear();
        retiredShapes.clear();
        retiredMeshes.clear();
    }

    // --- Pairs -----------------------------------------------------------------------------

    void dropPairs(const ColliderRecord& c) {
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                   [&](const PairState& p) { return p.a == &c || p.b == &c; }),
                    pairs.end());
    }

    // --- Shapes ----------------------------------------------------------------------------

    static std::unique_ptr<btCollisionShape> buildShape(const ShapeDesc& d, Vec3 scale, bool hull,
                                                        std::unique_ptr<btTriangleMesh>& tris) {
        const Vec3 s = glm::abs(scale);
        const float smax = std::max({s.x, s.y, s.z});
        switch (d.kind) {
            case ShapeDesc::Kind::Box: {
                Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(1e-3f));
                auto box = std::make_unique<btBoxShape>(toBt(half));
                box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
                return box;
            }
            case ShapeDesc::Kind::Sphere:
                return std::make_unique<btSphereShape>(std::max(1e-3f, std::fabs(d.radius) * smax));
            case ShapeDesc::Kind::Capsule: {
                const int axis = std::clamp(d.direction, 0, 2);
                float rs = 0;
                for (int i = 0; i < 3; ++i)
                    if (i != axis) rs = std::max(rs, s[i]);
                const float r = std::max(1e-3f, std::fabs(d.radius) * rs);
                const float len = std::max(0.f, std::fabs(d.height) * s[axis] - 2 * r);
                if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, len);
                if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, len);
                return std::make_unique<btCapsuleShape>(r, len);
            }
            case ShapeDesc::Kind::Mesh: {
                if (!d.mesh) return nullptr;
                const Mesh& m = *d.mesh;
                const size_t nv = m.positions.size();
                if (hull) {
                    if (nv == 0) return nullptr;
                    btConvexHullShape raw;
                    for (const Vec3& p : m.positions) raw.addPoint(toBt(p * scale), false);
                    raw.recalcLocalAabb();
                    auto out = std::make_unique<btConvexHullShape>();
                    if (nv > 48) {
                        // Dense meshes: a reduced hull keeps contact generation cheap.
                        btShapeHull reduced(&raw);
                        reduced.buildHull(raw.getMargin());
                        for (int i = 0; i < reduced.numVertices(); ++i)
                            out->addPoint(reduced.getVertexPointer()[i], false);
                    } else {
                        for (int i = 0; i < raw.getNumPoints(); ++i)
                            out->addPoint(raw.getUnscaledPoints()[i], false);
                    }
                    out->recalcLocalAabb();
                    out->setMargin(0.01f);
                    return out;
                }
                auto mesh = std::make_unique<btTriangleMesh>(true, false);
                int count = 0;
                for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                    const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
                    if (a >= nv || b >= nv || c >= nv) continue;
                    mesh->addTriangle(toBt(m.positions[a] * scale), toBt(m.positions[b] * scale),
                                      toBt(m.positions[c] * scale), false);
                    ++count;
                }
                if (count == 0) return nullptr;
                auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                ++gMeshShapeBuilds;
                tris = std::move(mesh);
                return shape;
            }
            case ShapeDesc::Kind::None: break;
        }
        return nullptr;
    }

    // Where a collider's shape sits in the world (object pose, centre offset, no scale).
    static btTransform colliderWorld(const Collider& c, const ShapeDesc& d) {
        const SceneObject& o = c.object();
        btTransform t;
        t.setOrigin(toBt(o.transformPoint(d.center)));
        t.setRotation(toBt(o.rotation()));
        return t;
    }

    static btTransform bodyWorld(const BodyRecord& b) {
        const SceneObject& o = b.comp->object();
        const Quat q = o.rotation();
        btTransform t;
        t.setOrigin(toBt(o.position() + q * b.comp->centerOfMass));
        t.setRotation(toBt(q));
        return t;
    }

    // --- Bodies in and out -----------------------------------------------------------------

    void takeOut(BodyRecord& b) {
        if (b.added) world.removeRigidBody(b.body.get());
        b.added = false;
        b.inWorld = false;
        b.dirty = true;
        for (auto& c : colliders)
            if (c->owner == &b) {
                c->owner = nullptr;
                c->inWorld = false;
                dropPairs(*c);
            }
        b.children.clear();
        ++bodyGeneration;
    }

    void rebuildBody(BodyRecord& b) {
        RigidBody& r = *b.comp;
        if (b.added) world.removeRigidBody(b.body.get());
        b.added = false;
        b.kinematic = r.isKinematic;
        b.mass = std::max(r.mass, 1e-4f);
        b.com = r.centerOfMass;

        const btTransform bodyT = bodyWorld(b);
        auto compound = std::make_unique<btCompoundShape>(false, 4);
        b.children.clear();
        for (auto& c : colliders) {
            if (c->owner != &b || !c->shape) continue;
            c->local = bodyT.inverse() * colliderWorld(*c->comp, c->desc);
            compound->addChildShape(c->local, c->shape.get());
            b.children.push_back(c.get());
        }
        btVector3 inertia(0, 0, 0);
        if (compound->getNumChildShapes() > 0)
            compound->calculateLocalInertia(b.mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (b.mass / 6.f);

        if (!b.body) {
            btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, compound.get(), inertia);
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserPointer(&b);
            b.body->setUserIndex(kBodyObject);
        } else {
            b.body->setCollisionShape(compound.get());
        }
        if (b.compound) retiredCompounds.push_back(std::move(b.compound));
        b.compound = std::move(compound);
        b.body->setUserIndex2(static_cast<int>(b.id));
        b.body->setDamping(0, 0);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setActivationState(DISABLE_DEACTIVATION);
        int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                    btCollisionObject::CF_STATIC_OBJECT);
        if (b.kinematic) {
            b.body->setMassProps(0, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            b.body->setMassProps(b.mass, inertia);
        }
        b.body->setCollisionFlags(flags);
        b.body->setWorldTransform(bodyT);
        b.body->setInterpolationWorldTransform(bodyT);
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        b.body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        b.body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        b.body->updateInertiaTensor();
        const int group = b.kinematic ? kKinematic : kDynamic;
        world.addRigidBody(b.body.get(), group, maskFor(group));
        b.body->setGravity(btVector3(0, 0, 0));
        b.added = true;
        b.dirty = false;
        b.stamp = r.object().poseStamp();
    }

    // --- Colliders in and out --------------------------------------------------------------

    void leave(ColliderRecord& c, bool forget) {
        if (c.inWorld) {
            if (c.owner) {
                c.owner->dirty = true;
            } else if (c.object) {
                world.removeCollisionObject(c.object.get());
                staticsChanged(c);
            }
        }
        c.inWorld = false;
        c.owner = nullptr;
        if (forget) dropPairs(c);
    }

    void placeStandalone(ColliderRecord& c) {
        c.object->setWorldTransform(colliderWorld(*c.comp, c.desc));
        c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
        if (c.object->getBroadphaseHandle()) world.updateSingleAabb(c.object.get());
        c.stamp = c.comp->object().poseStamp();
        staticsChanged(c);
    }

    void enter(ColliderRecord& c, BodyRecord* owner, BodyRecord* attached, int group) {
        c.group = group;
        c.inWorld = true;
        if (owner) {
            c.owner = owner;
            owner->dirty = true;
            c.stamp = c.comp->object().poseStamp();
            return;
        }
        if (!c.object) {
            c.object = std::make_unique<btCollisionObject>();
            c.object->setUserPointer(&c);
            c.object->setUserIndex(kColliderObject);
        }
        c.object->setCollisionShape(c.shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (attached) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT;
        c.object->setCollisionFlags(flags);
        c.object->setUserIndex2(attached ? static_cast<int>(attached->id) : 0);
        // Static ones sleep (their bounds stay put); riding ones stay awake and follow.
        c.object->forceActivationState(attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        placeStandalone(c);
        world.addCollisionObject(c.object.get(), group, maskFor(group));
        staticsChanged(c);
    }

    void syncCollider(ColliderRecord& c) {
        Collider& k = *c.comp;
        const SceneObject& o = k.object();
        bool want = o.activeInHierarchy() && k.enabled();
        const uint64_t stamp = want ? o.poseStamp() : 0;
        const bool moved = want && stamp != c.stamp;
        if (want && (moved || c.attachedGeneration != bodyGeneration)) {
            c.attached = k.attachedBody();
            c.attachedGeneration = bodyGeneration;
        }
        const ShapeDesc d = want ? k.shape() : ShapeDesc{};
        if (want && c.inWorld && !moved && c.attachedGeneration == bodyGeneration &&
            k.isTrigger == c.trigger && d == c.desc) {
            // Nothing about it changed (the common case): a trigger riding a body follows it.
            if (!c.owner && c.attached) placeStandalone(c);
            return;
        }
        BodyRecord* body = want && c.attached ? c.attached->record_ : nullptr;
        if (body && !body->inWorld) body = nullptr;
        if (d.kind == ShapeDesc::Kind::None) want = false;
        if (!want) {
            if (c.inWorld) leave(c, true);
            return;
        }

        const bool trigger = k.isTrigger;
        if (c.inWorld && trigger != c.trigger) leave(c, true);
        BodyRecord* owner = (!trigger && body) ? body : nullptr;
        const int group = trigger ? (body ? kTriggerBody : kTriggerStatic)
                                  : (body ? (body->comp->isKinematic ? kKinematic : kDynamic) : kStatic);
        const bool hull = d.kind == ShapeDesc::Kind::Mesh &&
                          (d.convex || trigger || (body && !body->comp->isKinematic));
        const Vec3 scale = o.lossyScale();
        const bool shapeChanged = !c.shape || !(d == c.desc) || scale != c.scale || hull != c.hull;
        const int attachedTag = body ? static_cast<int>(body->id) : 0;
        const bool placeChanged =
            !c.inWorld || owner != c.owner ||
            (!owner && (group != c.group || !c.object || c.object->getUserIndex2() != attachedTag));

        if (shapeChanged || placeChanged) {
            if (c.inWorld) leave(c, false);
            if (shapeChanged) {
                std::unique_ptr<btTriangleMesh> tris;
                auto shape = buildShape(d, scale, hull, tris);
                if (c.shape) retiredShapes.push_back(std::move(c.shape));
                if (c.triangles) retiredMeshes.push_back(std::move(c.triangles));
                c.shape = std::move(shape);
                c.triangles = std::move(tris);
                c.desc = d;
                c.scale = scale;
                c.hull = hull;
                if (!c.shape) {
                    dropPairs(c);
                    return;
                }
            }
            c.trigger = trigger;
            enter(c, owner, body, group);
            return;
        }
        if (!owner) {
            // Its own object: triggers riding a body follow it every step, static ones only
            // when code moved them.
            if (body || moved) placeStandalone(c);
            return;
        }
        if (moved && &o != &owner->comp->object()) {
            // A child of the body's object: did code move it relative to the body?
            const btTransform local = bodyWorld(*owner).inverse() * colliderWorld(k, d);
            const btTransform& old = c.local;
            if ((local.getOrigin() - old.getOrigin()).length2() > 1e-10f ||
                std::fabs(std::fabs(local.getRotation().dot(old.getRotation())) - 1) > 1e-6f)
                owner->dirty = true;
        }
        c.stamp = stamp;
    }

    void syncBody(BodyRecord& b) {
        RigidBody& r = *b.comp;
        if (r.isKinematic != b.kinematic) {
            // Turned kinematic it reads 0. Turned dynamic it starts from what it read as a
            // kinematic body (rest), unless code set a velocity after the switch.
            if (r.isKinematic) r.velocity_ = r.angularVelocity_ = Vec3(0);
            b.dirty = true;
        }
        if (std::max(r.mass, 1e-4f) != b.mass || r.centerOfMass != b.com) b.dirty = true;
        if (b.dirty) {
            rebuildBody(b);
            return;
        }
        const uint64_t stamp = r.object().poseStamp();
        if (stamp == b.stamp) return;
        const btTransform t = bodyWorld(b);
        b.body->setWorldTransform(t);
        // A kinematic body keeps its last pose as the interpolation start, so the step sees
        // the move as a velocity and pushes what it meets; a dynamic one is placed outright.
        if (!b.kinematic) b.body->setInterpolationWorldTransform(t);
        b.body->updateInertiaTensor();
        world.updateSingleAabb(b.body.get());
        b.stamp = stamp;
    }

    void syncWheel(WheelRecord& w) {
        PhysicsWheel& k = *w.comp;
        w.active = k.object().activeInHierarchy() && k.enabled();
        if (!w.active) return;
        const uint64_t stamp = k.object().poseStamp();
        if (stamp != w.stamp || w.bodyGeneration != bodyGeneration) {
            RigidBody* rb = k.attachedBody();
            w.body = rb ? rb->record_ : nullptr;
            w.bodyGeneration = bodyGeneration;
            w.stamp = stamp;
        }
    }

    void sync() {
        for (auto& b : bodies) {
            // A body turning kinematic or dynamic changes how its colliders are built.
            if (b->inWorld && b->comp->isKinematic != b->kinematic) ++bodyGeneration;
            const bool want = b->comp->object().activeInHierarchy();
            if (!want && b->inWorld) takeOut(*b);
            if (want && !b->inWorld) {
                b->inWorld = true;
                b->dirty = true;
                ++bodyGeneration;
            }
        }
        for (auto& c : colliders) syncCollider(*c);
        for (auto& b : bodies)
            if (b->inWorld) syncBody(*b);
        for (auto& w : wheels) syncWheel(*w);
        freeRetired();
    }

    // --- Narrow phase for trigger pairs ------------------------------------------------------
    //
    // A trigger only needs to know whether it overlaps, never the contact points themselves,
    // so two cases skip Bullet's contact generation (a deep convex penetration costs it
    // microseconds every step):
    //  - a box trigger around the centre of every shape of the other side (boxes, spheres and
    //    capsules contain their centre) overlaps it for certain: the pair is noted as
    //    overlapping and its stale contacts are dropped;
    //  - a pair whose two sides have not moved since the last step keeps last step's
    //    contacts, which a new test would only find again.
    // Everything else (the boundary cases, every solid pair) goes through Bullet as before.

    SeenPose* seenOf(const btCollisionObject* o) const {
        if (o->getUserIndex() == kColliderObject) return &static_cast<ColliderRecord*>(o->getUserPointer())->seen;
        if (o->getUserIndex() == kBodyObject) return &static_cast<BodyRecord*>(o->getUserPointer())->seen;
        return nullptr;
    }

    // Whether the object's pose differs from the one the narrow phase saw in the last step.
    bool movedSinceLastStep(const btCollisionObject* o) const {
        SeenPose* s = seenOf(o);
        if (!s) return true;
        if (s->step != steps) {
            s->moved = !(s->step + 1 == steps && s->pose == o->getWorldTransform());
            s->pose = o->getWorldTransform();
            s->step = steps;
        }
        return s->moved;
    }

    static bool containsItsCentre(const btCollisionShape* shape) {
        const int type = shape->getShapeType();
        return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
    }

    bool triggerSurelyOverlaps(const btCollisionObject* trigger, const btCollisionObject* other,
                               btBroadphasePair& pair) {
        if (trigger->getUserIndex() != kColliderObject ||
            trigger->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE)
            return false;
        auto* tc = static_cast<ColliderRecord*>(trigger->getUserPointer());
        // Inside the box less its margin: inside the box for every one of Bullet's tests.
        const btVector3 half = static_cast<const btBoxShape*>(trigger->getCollisionShape())->getHalfExtentsWithoutMargin();
        const btTransform toBox = trigger->getWorldTransform().inverse();
        auto inside = [&](const btVector3& p) {
            const btVector3 q = toBox * p;
            return std::fabs(q.x()) < half.x() && std::fabs(q.y()) < half.y() && std::fabs(q.z()) < half.z();
        };
        const size_t first = surelyOverlapping.size();
        if (other->getUserIndex() == kColliderObject) {
            if (!containsItsCentre(other->getCollisionShape()) || !inside(other->getWorldTransform().getOrigin()))
                return false;
            surelyOverlapping.push_back({tc, static_cast<ColliderRecord*>(other->getUserPointer())});
        } else if (other->getUserIndex() == kBodyObject) {
            const auto* b = static_cast<const BodyRecord*>(other->getUserPointer());
            const btCollisionShape* shape = other->getCollisionShape();
            if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            const int n = compound->getNumChildShapes();
            if (n == 0 || n != static_cast<int>(b->children.size())) return false;
            for (int i = 0; i < n; ++i)
                if (!containsItsCentre(compound->getChildShape(i)) ||
                    !inside(other->getWorldTransform() * compound->getChildTransform(i).getOrigin()))
                    return false;
            for (int i = 0; i < n; ++i) surelyOverlapping.push_back({tc, b->children[static_cast<size_t>(i)]});
        } else {
            return false;
        }
        if (pair.m_algorithm) {
            manifoldScratch.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifoldScratch);
            for (int i = 0; i < manifoldScratch.size(); ++i) manifoldScratch[i]->clearManifold();
        }
        return surelyOverlapping.size() > first;
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        Impl& impl = *static_cast<Dispatcher&>(d).impl;
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const bool ta = a->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const bool tb = b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if ((ta || tb) && d.needsCollision(a, b)) {
            if ((ta && impl.triggerSurelyOverlaps(a, b, pair)) || (!ta && impl.triggerSurelyOverlaps(b, a, pair)))
                return;
            const bool movedA = impl.movedSinceLastStep(a), movedB = impl.movedSinceLastStep(b);
            if (pair.m_algorithm && !movedA && !movedB) return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

    // --- Stepping --------------------------------------------------------------------------

    void integrateForces(float h) {
        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            if (!b.added) continue;
            RigidBody& r = *b.comp;
            b.comWorld = fromBt(b.body->getCenterOfMassPosition());
            if (b.kinematic) {
                b.v = b.w = Vec3(0);
                b.invMass = 0;
                b.invInertia = Mat3(0.f);
            } else {
                b.invMass = 1.f / b.mass;
                b.invInertia = toMat3(b.body->getInvInertiaTensorWorld());
                const Vec3 g = r.useGravity ? gravity : Vec3(0);
                b.v = r.velocity_ + (g + r.force_ * b.invMass + r.acceleration_) * h +
                      r.impulse_ * b.invMass + r.velocityChange_;
                b.w = r.angularVelocity_ + b.invInertia * (r.torque_ * h + r.angularImpulse_) +
                      r.angularAcceleration_ * h + r.angularVelocityChange_;
            }
            r.force_ = r.acceleration_ = r.impulse_ = r.velocityChange_ = Vec3(0);
            r.torque_ = r.angularAcceleration_ = r.angularImpulse_ = r.angularVelocityChange_ = Vec3(0);
        }
    }

    ColliderRecord* colliderOf(const btCollisionObject* o, int index) const {
        if (!o) return nullptr;
        if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRecord*>(o->getUserPointer());
        if (o->getUserIndex() == kBodyObject) {
            auto* b = static_cast<BodyRecord*>(o->getUserPointer());
            if (b->children.empty()) return nullptr;
            if (index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
            return b->children[index];
        }
        return nullptr;
    }

    // Ray against a box in its own frame (slab test); fraction along from→to and the normal.
    static bool rayBox(const btTransform& boxT, const btVector3& half, const btVector3& from,
                       const btVector3& to, btScalar& fraction, btVector3& normal) {
        const btTransform inv = boxT.inverse();
        const btVector3 a = inv * from, d = inv * to - a;
        btScalar enter = 0, leave = 1;
        int axis = -1;
        btScalar side = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                if (a[i] < -half[i] || a[i] > half[i]) return false;
                continue;
            }
            btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
            btScalar s = -1;
            if (t0 > t1) {
                std::swap(t0, t1);
                s = 1;
            }
            if (t0 > enter) {
                enter = t0;
                axis = i;
                side = s;
            }
            leave = std::min(leave, t1);
            if (enter > leave) return false;
        }
        if (axis < 0) return false;  // starts inside: no hit, as for the other shapes
        btVector3 n(0, 0, 0);
        n[axis] = side;
        fraction = enter;
        normal = boxT.getBasis() * n;
        return true;
    }

    // A wheel's ray on a triangle mesh: the mesh's triangles around the ray are gathered once
    // (in the mesh tree's order, with their corners as the tree reports them) and kept while
    // the rays stay inside the gathered box, so a step tests a handful of triangles with
    // Bullet's own ray-triangle test instead of walking the whole tree.
    static constexpr btScalar kNearGroundMargin = 3;
    // Each ray tests those of them near a box 0.6 m around the ray, found again when the ray
    // leaves it.
    static constexpr btScalar kCloseMargin = btScalar(0.6);

    struct TriangleGatherer : btTriangleCallback {
        WheelRecord::NearGround& near;
        explicit TriangleGatherer(WheelRecord::NearGround& n) : near(n) {}
        void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
            near.corners.insert(near.corners.end(), triangle, triangle + 3);
            // Widened past the ray test's edge tolerance, so a box that misses the ray proves
            // the triangle cannot be hit.
            btVector3 lo = triangle[0], hi = triangle[0];
            for (int i = 1; i < 3; ++i) {
                lo.setMin(triangle[i]);
                hi.setMax(triangle[i]);
            }
            const btScalar pad = (hi - lo).length() * btScalar(1e-3) + btScalar(1e-4);
            near.boxes.push_back(lo - btVector3(pad, pad, pad));
            near.boxes.push_back(hi + btVector3(pad, pad, pad));
            near.parts.push_back(partId);
            near.indices.push_back(triangleIndex);
        }
    };

    struct NearestTriangle : btTriangleRaycastCallback {
        btVector3 normalLocal{0, 0, 0};
        bool hit = false;
        NearestTriangle(const btVector3& from, const btVector3& to, unsigned flags)
            : btTriangleRaycastCallback(from, to, flags) {}
        btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
            normalLocal = normal;
            hit = true;
            return fraction;
        }
    };

    static bool rayNearGround(WheelRecord::NearGround& near, const btCollisionObject* o,
                              const btBvhTriangleMeshShape* mesh, const btTransform& t,
                              const btVector3& from, const btVector3& to, unsigned flags,
                              btScalar best, btScalar& fraction, btVector3& normal) {
        // The ray in the mesh's frame, as Bullet's own ray test computes it.
        const bool samePose = near.object == o && near.shapeBuild == gMeshShapeBuilds && near.pose == t;
        if (!samePose) near.inverse = t.inverse();
        const btVector3 a = near.inverse * from, b = near.inverse * to;
        btVector3 lo = a, hi = a;
        lo.setMin(b);
        hi.setMax(b);
        auto inside = [&](const btVector3& min, const btVector3& max) {
            return min.x() <= lo.x() && min.y() <= lo.y() && min.z() <= lo.z() && hi.x() <= max.x() &&
                   hi.y() <= max.y() && hi.z() <= max.z();
        };
        auto meets = [&](size_t i, const btVector3& min, const btVector3& max) {
            const btVector3& bmin = near.boxes[2 * i];
            const btVector3& bmax = near.boxes[2 * i + 1];
            return !(max.x() < bmin.x() || max.y() < bmin.y() || max.z() < bmin.z() || min.x() > bmax.x() ||
                     min.y() > bmax.y() || min.z() > bmax.z());
        };
        if (!samePose || !inside(near.min, near.max)) {
            near.object = o;
            near.shapeBuild = gMeshShapeBuilds;
            near.pose = t;
            const btVector3 margin(kNearGroundMargin, kNearGroundMargin, kNearGroundMargin);
            near.min = lo - margin;
            near.max = hi + margin;
            near.corners.clear();
            near.boxes.clear();
            near.parts.clear();
            near.indices.clear();
            near.closeKnown = false;
            TriangleGatherer gather(near);
            mesh->processAllTriangles(&gather, near.min, near.max);
        }
        // A triangle whose box misses the close box misses the ray's box inside it too.
        if (!near.closeKnown || !inside(near.closeMin, near.closeMax)) {
            const btVector3 margin(kCloseMargin, kCloseMargin, kCloseMargin);
            near.closeMin = lo - margin;
            near.closeMax = hi + margin;
            near.closeKnown = true;
            near.close.clear();
            for (size_t i = 0; i < near.parts.size(); ++i)
                if (meets(i, near.closeMin, near.closeMax)) near.close.push_back(static_cast<uint32_t>(i));
        }
        NearestTriangle cb(a, b, flags);
        cb.m_hitFraction = best;
        for (const uint32_t i : near.close) {
            if (!meets(i, lo, hi)) continue;
            // Bullet's test only reads the corners.
            cb.processTriangle(&near.corners[3 * i], near.parts[i], near.indices[i]);
        }
        if (!cb.hit) return false;
        fraction = cb.m_hitFraction;
        normal = t.getBasis() * cb.normalLocal;
        return true;
    }

    struct RayQuery : btBroadphaseRayCallback {
        btVector3 from, to;
        WheelRecord::NearGround* near = nullptr;  // a wheel's ray: its mesh ground cache
        const btCollisionObject* skip = nullptr;
        int group = kDynamic, mask = 0;
        btScalar best = 1;
        const btCollisionObject* hitObject = nullptr;
        int hitChild = -1;
        btVector3 hitNormal{0, 0, 0};
        // Visiting candidates in an order of our own (castWheelRay): the broadphase's order
        // only matters between equally near hits, so such a tie is flagged, as is a shape
        // whose test is not ours (unsure); either sends the ray through the broadphase.
        bool anyOrder = false, tie = false, unsure = false;

        RayQuery(const btVector3& f, const btVector3& t) : from(f), to(t) {
            btVector3 dir = (t - f).normalized();
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            m_lambda_max = dir.dot(t - f);
        }

        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o == skip) return true;
            if (!(proxy->m_collisionFilterGroup & mask) || !(group & proxy->m_collisionFilterMask)) return true;
            const btCollisionShape* shape = o->getCollisionShape();
            const btTransform& t = o->getWorldTransform();
            auto consider = [&](btScalar f, const btVector3& n, int child) {
                if (f < best) {
                    best = f;
                    hitObject = o;
                    hitChild = child;
                    hitNormal = n;
                    tie = false;
                } else if (anyOrder && hitObject && f == best) {
                    tie = true;
                }
            };
            btScalar f;
            btVector3 n;
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                if (rayBox(t, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from, to, f, n))
                    consider(f, n, -1);
                return true;
            }
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
                const auto* c = static_cast<const btCompoundShape*>(shape);
                bool boxes = true;
                for (int i = 0; i < c->getNumChildShapes() && boxes; ++i)
                    boxes = c->getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
                if (boxes) {
                    for (int i = 0; i < c->getNumChildShapes(); ++i) {
                        const auto* b = static_cast<const btBoxShape*>(c->getChildShape(i));
                        if (rayBox(t * c->getChildTransform(i), b->getHalfExtentsWithMargin(), from, to, f, n))
                            consider(f, n, i);
                    }
                    return true;
                }
            }
            constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            if (near && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                // In any order, a hit as near as the best so far must be seen to flag the tie.
                const btScalar limit = anyOrder && hitObject ? std::nextafter(best, btScalar(2)) : best;
                if (rayNearGround(*near, o, static_cast<const btBvhTriangleMeshShape*>(shape), t, from,
                                  to, kRayFlags, limit, f, n))
                    consider(f, n, -1);
                return true;
            }
            if (anyOrder) {
                unsure = true;
                return true;
            }
            // Everything else through Bullet, with the precise (GJK) cast for convex shapes.
            RayCallback cb(from, to);
            cb.m_flags |= kRayFlags;
            cb.m_closestHitFraction = best;
            btTransform a, b;
            a.setIdentity();
            a.setOrigin(from);
            b.setIdentity();
            b.setOrigin(to);
            btCollisionWorld::rayTestSingle(a, b, o, shape, t, cb);
            if (cb.hasHit()) consider(cb.m_closestHitFraction, cb.m_hitNormalWorld, cb.childIndex);
            return true;
        }
    };

    // A wheel's ray (`near` set) only reports the collider, not its body and object.
    bool castRay(const Vec3& from, const Vec3& to, const btCollisionObject* skip, int mask,
                 RaycastHit& hit, WheelRecord::NearGround* near = nullptr) const {
        RayQuery q(toBt(from), toBt(to));
        q.near = near;
        q.skip = skip;
        q.mask = mask;
        const_cast<btDbvtBroadphase&>(broadphase).rayTest(q.from, q.to, q);
        return rayResult(q, from, to, hit);
    }

    bool rayResult(const RayQuery& q, const Vec3& from, const Vec3& to, RaycastHit& hit) const {
        if (!q.hitObject) return false;
        const Vec3 dir = to - from;
        Vec3 n = fromBt(q.hitNormal);
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : -glm::normalize(dir);
        if (glm::dot(n, dir) > 0) n = -n;
        hit.point = from + dir * q.best;
        hit.normal = n;
        hit.distance = q.best * glm::length(dir);
        ColliderRecord* c = colliderOf(q.hitObject, q.hitChild);
        hit.collider = c ? c->comp : nullptr;
        if (q.near) return true;
        hit.body = c ? c->comp->attachedBody() : nullptr;
        hit.object = c ? &c->comp->object() : nullptr;
        return true;
    }

    // --- The wheels' rays ---------------------------------------------------------------
    //
    // A wheel's ray gives the hit the world's ray gives, without walking the static part of
    // the broadphase: each wheel keeps the static solids whose bounds meet a box 3 m around
    // its last ray, gathered again when its ray leaves that box or any static solid enters,
    // leaves or moves (staticLayout). The broadphase keeps static objects that have not
    // moved for a while in its fixed set and everything else, every body included, in its
    // dynamic set: the dynamic set is walked as the broadphase walks it, and the kept
    // statics that sit in the fixed set are tested as the broadphase tests its leaves
    // (the ray against the leaf's bounds). So the same objects are tested, only in another
    // order; a tie between two of them, or a shape the wheel ray does not test itself,
    // sends the ray through the broadphase, whose order decides.
    static constexpr btScalar kNearStaticsMargin = 3;
    uint64_t staticLayout = 1;
    bool wheelShortcut = false;  // this step: no body sits in the broadphase's fixed set

    void staticsChanged(const ColliderRecord& c) {
        if (c.group == kStatic) ++staticLayout;
    }

    static bool rayMeetsNode(const RayQuery& q, const btDbvtNode* node) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        btScalar tmin = 1;
        return btRayAabb2(q.from, q.m_rayDirectionInverse, q.m_signs, bounds, tmin, 0, q.m_lambda_max);
    }

    static void walkRay(RayQuery& q, const btDbvtNode* node) {
        if (!rayMeetsNode(q, node)) return;
        if (node->isinternal()) {
            walkRay(q, node->childs[0]);
            walkRay(q, node->childs[1]);
        } else {
            q.process(static_cast<const btBroadphaseProxy*>(node->data));
        }
    }

    static void gatherStatics(WheelRecord::NearStatics& near, const btDbvtNode* node, const btDbvtVolume& box) {
        if (!Intersect(node->volume, box)) return;
        if (node->isinternal()) {
            gatherStatics(near, node->childs[0], box);
            gatherStatics(near, node->childs[1], box);
            return;
        }
        const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        if (proxy->m_collisionFilterGroup == kStatic) near.proxies.push_back(proxy);
    }

    // Before a step's wheel rays: bodies stay awake, so they always sit in the dynamic set;
    // should one be in the fixed set, the wheels' rays go through the broadphase.
    void prepareWheelRays() {
        wheelShortcut = true;
        for (auto& b : bodies)
            if (b->added && static_cast<const btDbvtProxy*>(b->body->getBroadphaseHandle())->stage ==
                                btDbvtBroadphase::STAGECOUNT)
                wheelShortcut = false;
    }

    bool castWheelRay(WheelRecord& w, const Vec3& from, const Vec3& to, const btCollisionObject* skip,
                      RaycastHit& hit) {
        constexpr int kMask = kStatic | kDynamic | kKinematic;
        if (!wheelShortcut) return castRay(from, to, skip, kMask, hit, &w.near);
        RayQuery q(toBt(from), toBt(to));
        q.near = &w.near;
        q.skip = skip;
        q.mask = kMask;
        q.anyOrder = true;
        WheelRecord::NearStatics& near = w.statics;
        btVector3 lo = q.from, hi = q.from;
        lo.setMin(q.to);
        hi.setMax(q.to);
        if (near.layout != staticLayout || !(near.min.x() <= lo.x() && near.min.y() <= lo.y() &&
                                             near.min.z() <= lo.z() && hi.x() <= near.max.x() &&
                                             hi.y() <= near.max.y() && hi.z() <= near.max.z())) {
            const btVector3 margin(kNearStaticsMargin, kNearStaticsMargin, kNearStaticsMargin);
            near.layout = staticLayout;
            near.min = lo - margin;
            near.max = hi + margin;
            near.proxies.clear();
            const btDbvtVolume box = btDbvtVolume::FromMM(near.min, near.max);
            for (const btDbvt& set : broadphase.m_sets)
                if (set.m_root) gatherStatics(near, set.m_root, box);
        }
        if (const btDbvtNode* root = broadphase.m_sets[0].m_root) walkRay(q, root);
        for (const btBroadphaseProxy* p : near.proxies) {
            // One in the dynamic set was tested by the walk.
            const auto* proxy = static_cast<const btDbvtProxy*>(p);
            if (proxy->stage == btDbvtBroadphase::STAGECOUNT && rayMeetsNode(q, proxy->leaf)) q.process(proxy);
        }
        if (q.tie || q.unsure) return castRay(from, to, skip, kMask, hit, &w.near);
        return rayResult(q, from, to, hit);
    }

    // The wheels' ground query: the world's ray, solid colliders only.
    struct Ground final : WheelGround {
        Impl& world;
        explicit Ground(Impl& w) : world(w) {}
        bool cast(WheelRecord& wheel, const Vec3& from, const Vec3& to, const btCollisionObject* skip,
                  RaycastHit& hit) override {
            return world.castWheelRay(wheel, from, to, skip, hit);
        }
    };
    WheelModel wheelModel;
    Ground wheelGround{*this};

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
    // The step's lists start with room, so that the first contacts, trigger events and pairs
    // of a steady frame allocate nothing (a scene with more grows them once).
    void keepListRoom() {
        constexpr size_t kPairs = 256, kContacts = 8, kEvents = 64;
        pairs.reserve(kPairs);
        nextPairs.reserve(kPairs);
        stepPairs.resize(std::max(stepPairs.size(), kPairs));
        for (StepPair& p : stepPairs) p.contactsOnA.reserve(kContacts);
        surelyOverlapping.reserve(kPairs);
        triggerEvents.reserve(kEvents);
        collisionEvents.reserve(kEvents);
        listenerScratch.reserve(kEvents);
        collisionOnA.contacts.reserve(4 * kContacts);
        collisionOnB.contacts.reserve(4 * kContacts);
        retiredShapes.reserve(kEvents);
        retiredCompounds.reserve(kEvents);
        retiredMeshes.reserve(kEvents);
    }
    Collision collisionOnA, collisionOnB;

    void step(float h) {
        ++steps;
        integrateForces(h);
        prepareWheelRays();
        wheelModel.step(wheels, gravity, h, wheelGround);
        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            if (!b.added) continue;
            RigidBody& r = *b.comp;
            if (b.kinematic) {
                b.preVelocity = Vec3(0);
                continue;
            }
            b.v *= std::max(0.f, 1.f - r.drag * h);
            b.w *= std::max(0.f, 1.f - r.angularDrag * h);
            const float wl = glm::length(b.w);
            if (r.maxAngularVelocity >= 0 && wl > r.maxAngularVelocity) b.w *= r.maxAngularVelocity / wl;
            b.preVelocity = b.v;
            b.body->setLinearVelocity(toBt(b.v));
            b.body->setAngularVelocity(toBt(b.w));
            b.body->clearForces();
        }

        surelyOverlapping.clear();
        world.stepSimulation(h, 0, h);

        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            if (!b.added) continue;
            RigidBody& r = *b.comp;
            if (b.kinematic) {
                r.velocity_ = r.angularVelocity_ = Vec3(0);
                continue;
            }
            const btTransform& t = b.body->getWorldTransform();
            const Quat q = fromBt(t.getRotation());
            r.object().setPositionAndRotation(fromBt(t.getOrigin()) - q * b.com, q);
            r.velocity_ = fromBt(b.body->getLinearVelocity());
            r.angularVelocity_ = fromBt(b.body->getAngularVelocity());
            // Bounds at the new pose, for raycasts before the next step.
            world.updateSingleAabb(b.body.get());
        }
        // Poses written back do not count as set by code.
        for (auto& b : bodies)
            if (b->added) b->stamp = b->comp->object().poseStamp();
        for (auto& c : colliders)
            if (c->inWorld && (c->owner || (c->attached && c->object))) c->stamp = c->comp->object().poseStamp();
        for (auto& w : wheels)
            if (w->active) w->stamp = w->comp->object().poseStamp();

        gatherAndDeliver();
    }
};

// --- Contacts and triggers -------------------------------------------------------------------

// The step's touching pairs, found in the manifolds and kept in a pool whose entries (and
// their contact lists) are reused step after step.
StepPair& PhysicsWorld::Impl::stepPairFor(ColliderRecord* a, ColliderRecord* b) {
    const auto key = std::make_pair(a->id, b->id);
    if (lastStepPair < stepPairCount && stepPairs[lastStepPair].key == key) return stepPairs[lastStepPair];
    for (size_t i = 0; i < stepPairCount; ++i)
        if (stepPairs[i].key == key) {
            lastStepPair = i;
            return stepPairs[i];
        }
    if (stepPairCount == stepPairs.size()) stepPairs.emplace_back();
    StepPair& s = stepPairs[stepPairCount];
    lastStepPair = stepPairCount++;
    s.key = key;
    s.a = a;
    s.b = b;
    s.trigger = a->trigger || b->trigger;
    s.overlap = s.any = s.touch = false;
    s.impulseOnA = Vec3(0);
    s.contactsOnA.clear();
    return s;
}

void PhysicsWorld::Impl::gatherAndDeliver() {
    stepPairCount = 0;
    lastStepPair = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderRecord* c0 = colliderOf(m->getBody0(), pt.m_index0);
            ColliderRecord* c1 = colliderOf(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1 || !c0->inWorld || !c1->inWorld) continue;
            const bool flip = c1->id < c0->id;
            StepPair& s = stepPairFor(flip ? c1 : c0, flip ? c0 : c1);
            const float dist = pt.getDistance();
            if (s.trigger) {
                if (dist <= 0) s.overlap = true;
                continue;
            }
            s.any = true;
            if (dist <= 0 || pt.getAppliedImpulse() > 0) s.touch = true;
            // Bullet's normal points from body 1 towards body 0.
            const Vec3 n = fromBt(pt.m_normalWorldOnB) * (flip ? -1.f : 1.f);
            s.impulseOnA += n * pt.getAppliedImpulse();
            s.contactsOnA.push_back(
                {(fromBt(pt.getPositionWorldOnA()) + fromBt(pt.getPositionWorldOnB())) * 0.5f, n, dist});
        }
    }
    for (auto [t, o] : surelyOverlapping) {
        if (t == o || !t->inWorld || !o->inWorld) continue;
        const bool flip = o->id < t->id;
        stepPairFor(flip ? o : t, flip ? t : o).overlap = true;
    }
    // Pairs in id order, as the events are sent.
    std::sort(stepPairs.begin(), stepPairs.begin() + static_cast<std::ptrdiff_t>(stepPairCount),
              [](const StepPair& x, const StepPair& y) { return x.key < y.key; });
    auto touchingNow = [&](const std::pair<uint64_t, uint64_t>& key) {
        auto end = stepPairs.begin() + static_cast<std::ptrdiff_t>(stepPairCount);
        auto it = std::lower_bound(stepPairs.begin(), end, key,
                                   [](const StepPair& x, const std::pair<uint64_t, uint64_t>& k) { return x.key < k; });
        return it != end && it->key == key;
    };

    triggerEvents.clear();
    collisionEvents.clear();
    auto isDynamic = [](const ColliderRecord* c) { return c->owner && !c->owner->kinematic; };
    nextPairs.clear();
    for (size_t i = 0; i < stepPairCount; ++i) {
        StepPair& s = stepPairs[i];
        auto old = std::lower_bound(pairs.begin(), pairs.end(), s.key,
                                    [](const PairState& x, const std::pair<uint64_t, uint64_t>& k) { return x.key < k; });
        if (old != pairs.end() && old->key == s.key) {
            nextPairs.push_back(*old);
        } else {
            nextPairs.emplace_back();
            nextPairs.back().key = s.key;
            nextPairs.back().a = s.a;
            nextPairs.back().b = s.b;
            nextPairs.back().trigger = s.trigger;
        }
        PairState& p = nextPairs.back();
        if (p.trigger) {
            if (s.overlap && !p.overlapping) triggerEvents.push_back({true, s.a->ref, s.b->ref});
            if (!s.overlap && p.overlapping) triggerEvents.push_back({false, s.a->ref, s.b->ref});
            p.overlapping = s.overlap;
        } else {
            if (!p.touching && s.touch && (isDynamic(s.a) || isDynamic(s.b))) {
                CollisionEvent e{s.a->ref, s.b->ref, i, Vec3(0), Vec3(0)};
                if (s.a->owner) e.velA = s.a->owner->preVelocity;
                if (s.b->owner) e.velB = s.b->owner->preVelocity;
                collisionEvents.push_back(e);
                p.touching = true;
            } else {
                p.touching = p.touching ? s.any : s.touch;
            }
        }
    }
    // Pairs that stopped touching: a trigger's exit.
    for (const PairState& p : pairs)
        if (!touchingNow(p.key) && p.trigger && p.overlapping) triggerEvents.push_back({false, p.a->ref, p.b->ref});
    pairs.swap(nextPairs);

    // Callbacks may show, hide, move or remove anything: only Refs are used from here on.
    for (const TriggerEvent& e : triggerEvents) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        const Listeners la = listeners(*a), lb = listeners(*b);
        const char* hook = e.enter ? "trigger enter" : "trigger exit";
        tellObjects(la, listenerScratch, hook, [&](Component& c) {
            if (Collider* other = e.b.get()) e.enter ? c.onTriggerEnter(*other) : c.onTriggerExit(*other);
        });
        tellObjects(lb, listenerScratch, hook, [&](Component& c) {
            if (Collider* other = e.a.get()) e.enter ? c.onTriggerEnter(*other) : c.onTriggerExit(*other);
        });
    }
    for (const CollisionEvent& e : collisionEvents) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        const StepPair& data = stepPairs[e.pair];
        const Listeners la = listeners(*a), lb = listeners(*b);
        Collision& onA = collisionOnA;
        onA.collider = b;
        onA.object = &b->object();
        onA.body = b->attachedBody();
        onA.relativeVelocity = e.velB - e.velA;
        onA.impulse = data.impulseOnA;
        onA.contacts = data.contactsOnA;
        Collision& onB = collisionOnB;
        onB.collider = a;
        onB.object = &a->object();
        onB.body = a->attachedBody();
        onB.relativeVelocity = e.velA - e.velB;
        onB.impulse = -data.impulseOnA;
        onB.contacts = data.contactsOnA;
        for (ContactPoint& p : onB.contacts) p.normal = -p.normal;
        tellObjects(la, listenerScratch, "collision start", [&](Component& c) {
            if (e.b.get()) c.onCollisionStart(onA);
        });
        tellObjects(lb, listenerScratch, "collision start", [&](Component& c) {
            if (e.a.get()) c.onCollisionStart(onB);
        });
    }
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(*this, engine)) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& b : impl_->bodies) b->comp->record_ = nullptr;
    for (auto& c : impl_->colliders) c->comp->record_ = nullptr;
    for (auto& w : impl_->wheels) w->comp->record_ = nullptr;
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(const Vec3& g) { impl_->gravity = g; }

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           RaycastHit& hit, bool hitTriggers) const {
    const Vec3 dir = math::normalize(direction);
    if (dir == Vec3(0) || !(maxDistance > 0)) return false;
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    int mask = kStatic | kDynamic | kKinematic;
    if (hitTriggers) mask |= kTriggerStatic | kTriggerBody;
    return impl_->castRay(origin, origin + dir * reach, nullptr, mask, hit);
}

uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

size_t PhysicsWorld::bodyCount() const {
    size_t n = 0;
    for (auto& b : impl_->bodies) n += b->added ? 1 : 0;
    return n;
}

size_t PhysicsWorld::colliderCount() const {
    size_t n = 0;
    for (auto& c : impl_->colliders) n += c->inWorld ? 1 : 0;
    return n;
}

void PhysicsWorld::add(RigidBody& body) {
    if (body.record_) return;
    auto rec = std::make_unique<BodyRecord>();
    rec->world = this;
    rec->comp = &body;
    rec->id = impl_->nextId++;
    body.record_ = rec.get();
    impl_->bodies.push_back(std::move(rec));
    ++impl_->bodyGeneration;
}

void PhysicsWorld::add(Collider& collider) {
    if (collider.record_) return;
    auto rec = std::make_unique<ColliderRecord>();
    rec->world = this;
    rec->comp = &collider;
    rec->ref = collider.ref<Collider>();
    rec->id = impl_->nextId++;
    collider.record_ = rec.get();
    impl_->colliders.push_back(std::move(rec));
}

void PhysicsWorld::add(PhysicsWheel& wheel) {
    if (wheel.record_) return;
    auto rec = std::make_unique<WheelRecord>();
    rec->world = this;
    rec->comp = &wheel;
    rec->id = impl_->nextId++;
    // Room for the static solids near a wheel, so that gathering them again as the car drives
    // on does not allocate in a frame (a road piece, kerbs, walls and props rarely pass 64).
    rec->statics.proxies.reserve(64);
    wheel.record_ = rec.get();
    impl_->wheels.push_back(std::move(rec));
}

void PhysicsWorld::remove(RigidBody& body) {
    if (body.record_) impl_->removeBody(body.record_);
}
void PhysicsWorld::remove(Collider& collider) {
    if (collider.record_) impl_->removeCollider(collider.record_);
}
void PhysicsWorld::remove(PhysicsWheel& wheel) {
    if (wheel.record_) impl_->removeWheel(wheel.record_);
}

void PhysicsWorld::beforePhysicsStep(Engine&) { impl_->sync(); }

void PhysicsWorld::physicsStep(Engine&, float h) { impl_->step(h); }

void PhysicsWorld::componentRemoved(Component& component) {
    if (auto* b = dynamic_cast<RigidBody*>(&component)) remove(*b);
    else if (auto* c = dynamic_cast<Collider*>(&component)) remove(*c);
    else if (auto* w = dynamic_cast<PhysicsWheel*>(&component)) remove(*w);
}

void PhysicsWorld::sceneChanged(Engine&) {}

}  // namespace engine
