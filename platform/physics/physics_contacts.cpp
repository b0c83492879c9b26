// Contacts: the narrow phase's short ways for trigger pairs, and the step's contact points
// gathered into trigger enter/exit and collision start events, delivered to the components of
// both sides' objects.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigid_body.h"

namespace engine {

namespace {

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

SeenPose* PhysicsWorld::Impl::seenOf(const btCollisionObject* o) const {
    if (o->getUserIndex() == kColliderObject) return &static_cast<ColliderRecord*>(o->getUserPointer())->seen;
    if (o->getUserIndex() == kBodyObject) return &static_cast<BodyRecord*>(o->getUserPointer())->seen;
    return nullptr;
}

// Whether the object's pose differs from the one the narrow phase saw in the last step.
bool PhysicsWorld::Impl::movedSinceLastStep(const btCollisionObject* o) const {
    SeenPose* s = seenOf(o);
    if (!s) return true;
    if (s->step != steps) {
        s->moved = !(s->step + 1 == steps && s->pose == o->getWorldTransform());
        s->pose = o->getWorldTransform();
        s->step = steps;
    }
    return s->moved;
}

bool PhysicsWorld::Impl::containsItsCentre(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

bool PhysicsWorld::Impl::triggerSurelyOverlaps(const btCollisionObject* trigger, const btCollisionObject* other,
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

void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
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

}  // namespace engine
