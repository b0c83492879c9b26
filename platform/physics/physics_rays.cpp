// Ray queries: the world's raycast through Bullet's broadphase with tests of our own for
// boxes and meshes, and the wheels' rays, which skip the static part of the broadphase.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world_impl.h"

namespace engine {

namespace {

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

// A wheel's ray on a triangle mesh: the mesh's triangles around the ray are gathered once
// (in the mesh tree's order, with their corners as the tree reports them) and kept while
// the rays stay inside the gathered box, so a step tests a handful of triangles with
// Bullet's own ray-triangle test instead of walking the whole tree.
constexpr btScalar kNearGroundMargin = 3;
// Each ray tests those of them near a box 0.6 m around the ray, found again when the ray
// leaves it.
constexpr btScalar kCloseMargin = btScalar(0.6);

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
constexpr btScalar kNearStaticsMargin = 3;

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

}  // namespace

struct PhysicsWorld::Impl::RayQuery : btBroadphaseRayCallback {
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

// Ray against a box in its own frame (slab test); fraction along from→to and the normal.
bool PhysicsWorld::Impl::rayBox(const btTransform& boxT, const btVector3& half, const btVector3& from,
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

bool PhysicsWorld::Impl::rayNearGround(WheelRecord::NearGround& near, const btCollisionObject* o,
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

// A wheel's ray (`near` set) only reports the collider, not its body and object.
bool PhysicsWorld::Impl::castRay(const Vec3& from, const Vec3& to, const btCollisionObject* skip, int mask,
             RaycastHit& hit, WheelRecord::NearGround* near) const {
    RayQuery q(toBt(from), toBt(to));
    q.near = near;
    q.skip = skip;
    q.mask = mask;
    const_cast<btDbvtBroadphase&>(broadphase).rayTest(q.from, q.to, q);
    return rayResult(q, from, to, hit);
}

bool PhysicsWorld::Impl::rayResult(const RayQuery& q, const Vec3& from, const Vec3& to, RaycastHit& hit) const {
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

void PhysicsWorld::Impl::staticsChanged(const ColliderRecord& c) {
    if (c.group == kStatic) ++staticLayout;
}

bool PhysicsWorld::Impl::rayMeetsNode(const RayQuery& q, const btDbvtNode* node) {
    const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
    btScalar tmin = 1;
    return btRayAabb2(q.from, q.m_rayDirectionInverse, q.m_signs, bounds, tmin, 0, q.m_lambda_max);
}

void PhysicsWorld::Impl::walkRay(RayQuery& q, const btDbvtNode* node) {
    if (!rayMeetsNode(q, node)) return;
    if (node->isinternal()) {
        walkRay(q, node->childs[0]);
        walkRay(q, node->childs[1]);
    } else {
        q.process(static_cast<const btBroadphaseProxy*>(node->data));
    }
}

void PhysicsWorld::Impl::gatherStatics(WheelRecord::NearStatics& near, const btDbvtNode* node, const btDbvtVolume& box) {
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
void PhysicsWorld::Impl::prepareWheelRays() {
    wheelShortcut = true;
    for (auto& b : bodies)
        if (b->added && static_cast<const btDbvtProxy*>(b->body->getBroadphaseHandle())->stage ==
                            btDbvtBroadphase::STAGECOUNT)
            wheelShortcut = false;
}

bool PhysicsWorld::Impl::castWheelRay(WheelRecord& w, const Vec3& from, const Vec3& to, const btCollisionObject* skip,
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

}  // namespace engine
