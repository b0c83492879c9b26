/*
 * Keeps a Bullet world in line with the engine's body, collider and wheel components and advances
 * it. Each registered component is linked both ways with a record that holds its Bullet side.
 * Before a step, sync compares components with records and rebuilds or moves what changed; the
 * step then turns accumulated forces into velocities, runs wheels and Bullet, writes poses back
 * and delivers events. Colliders are synced before bodies because they mark their owner for
 * rebuilding. bodyGeneration is the shared signal that cached links from colliders and wheels to
 * bodies are stale.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigid_body.h"

namespace engine {

namespace physics_detail {

// The table is symmetric: if one group lists another, the other lists it back, and an edit must
// keep it so. Static and kinematic shapes don't meet each other or their own kind, and triggers
// don't meet triggers.
int maskFor(int group) {
    switch (group) {
        case kStatic:
            return kDynamic | kTriggerBody;
        case kDynamic:
            return kStatic | kDynamic | kKinematic | kTriggerStatic | kTriggerBody;
        case kKinematic:
            return kDynamic | kTriggerStatic | kTriggerBody;
        case kTriggerStatic:
            return kDynamic | kKinematic;
        case kTriggerBody:
            return kStatic | kDynamic | kKinematic;
        default:
            return 0;
    }
}

// Counts the triangle-mesh shapes made by buildShape, each of which builds a bounding volume tree.
// Convex hulls are not counted.
uint64_t gMeshShapeBuilds = 0;

// Bullet's pools of contact manifolds and collision algorithms are made whole up front
// (4096 each by default, 4.4 MB); the game's scenes have at most a few dozen touching pairs.
// A pool that runs out falls back to the heap.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}
}  // namespace physics_detail

namespace {

Mat3 toMat3(const btMatrix3x3& m) {
    // glm is column-major: Mat3[c][r].
    Mat3 out;
    // m[r] is a row in Bullet, so the element in row 0, column 2 goes to out[2][0].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c][r] = m[r][c];
    return out;
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& s, Engine& e) : self(s), engine(e) {
    world.setGravity(btVector3(0, 0, 0));  // gravity is ours, applied with the drag rule
    // Static objects keep their bounds until code moves them (placeStandalone); bodies
    // refresh theirs every step.
    world.setForceUpdateAllAabbs(false);
    // This handle identifies the world when sync collects the objects whose watched pose changed.
    poseReader = e.addPoseWatchReader();
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Bullet takes the near callback as a plain function and hands it the dispatcher, so the
    // dispatcher has to carry the pointer to this Impl.
    dispatcher.impl = this;
    dispatcher.setNearCallback(&Impl::nearCallback);
    keepListRoom();
}

// Takes the Bullet objects out of the world before the records that own them are destroyed.
// Colliders with an owner are skipped because they are part of the body's compound and have no
// object of their own in the world.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies)
        if (b->added) world.removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c->object && c->inWorld && !c->owner) world.removeCollisionObject(c->object.get());
}

// --- Registration ----------------------------------------------------------------------

void PhysicsWorld::Impl::removeBody(BodyRecord* b) {
    // The body leaves the world first, which also releases its colliders. The loops below then
    // clear the cached pointers that would otherwise dangle once the record is erased.
    takeOut(*b);
    for (auto& c : colliders)
        if (c->attached == b->comp) c->attached = nullptr;
    for (auto& w : wheels)
        if (w->body == b) w->body = nullptr;
    b->comp->record_ = nullptr;
    // The body holds a plain pointer to its compound, so the compound is parked until eraseRecord
    // has destroyed the body.
    retiredCompounds.push_back(std::move(b->compound));
    eraseRecord(bodies, b);
    ++bodyGeneration;
    freeRetired();
}

void PhysicsWorld::Impl::removeCollider(ColliderRecord* c) {
    // This clears the collider's owner, so the rebuild below makes a compound without it. The
    // order matters: rebuilding first would put the shape straight back.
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
    // awake and woken hold plain pointers to records, so both are cleared before the record goes.
    // The listed flag saves a search through awake for sleeping colliders.
    if (c->listed) std::erase(awake, c);
    std::erase(woken, c);
    eraseRecord(colliders, c);
    freeRetired();
}

void PhysicsWorld::Impl::removeWheel(WheelRecord* w) {
    w->comp->record_ = nullptr;
    eraseRecord(wheels, w);
}

void PhysicsWorld::Impl::freeRetired() {
    // Users go before what they use: compounds point at child shapes, and mesh shapes point at
    // their triangles.
    retiredCompounds.clear();
    retiredShapes.clear();
    retiredMeshes.clear();
}

// --- Pairs -----------------------------------------------------------------------------

void PhysicsWorld::Impl::dropPairs(const ColliderRecord& c) {
    // Matches the collider on either side of a pair, since it may have been stored as a or as b.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const PairState& p) { return p.a == &c || p.b == &c; }),
                pairs.end());
}

// --- Bodies in and out -----------------------------------------------------------------

void PhysicsWorld::Impl::takeOut(BodyRecord& b) {
    if (b.added) world.removeRigidBody(b.body.get());
    b.added = false;
    b.inWorld = false;
    // Marks the body so that it is built afresh if it comes back.
    b.dirty = true;
    // Its colliders have no Bullet objects to remove here; they existed only inside the compound.
    // They lose their owner, and the new generation makes the next sync decide where they belong.
    for (auto& c : colliders)
        if (c->owner == &b) {
            c->owner = nullptr;
            c->inWorld = false;
            dropPairs(*c);
        }
    b.children.clear();
    ++bodyGeneration;
}

// Makes a new compound from the colliders that name this body as owner, and puts the body back
// into the world with its current mass, kind and pose. The body is removed first because its
// collision group is fixed when it is added. Bullet's velocities restart at zero without loss: the
// component keeps its own, and step hands them over again.
void PhysicsWorld::Impl::rebuildBody(BodyRecord& b) {
    RigidBody& r = *b.comp;
    if (b.added) world.removeRigidBody(b.body.get());
    b.added = false;
    b.kinematic = r.isKinematic;
    // Bullet reads zero mass as immovable, and integrateForces divides by this value, so it is
    // kept above zero.
    b.mass = std::max(r.mass, 1e-4f);
    b.com = r.centerOfMass;

    const btTransform bodyT = bodyWorld(b);
    auto compound = std::make_unique<btCompoundShape>(false, 4);
    b.children.clear();
    for (auto& c : colliders) {
        if (c->owner != &b || !c->shape) continue;
        // Children are placed relative to the centre of mass, not the object's origin. With
        // centerOfMass (0, 0.5, 0), an unrotated collider centred on the object gets the local
        // position (0, -0.5, 0).
        c->local = bodyT.inverse() * colliderWorld(*c->comp, c->desc);
        compound->addChildShape(c->local, c->shape.get());
        // Children are listed in the order they were added to the compound, because colliderOf
        // uses Bullet's child index to look them up here.
        b.children.push_back(c.get());
    }
    btVector3 inertia(0, 0, 0);
    // Without shapes there is nothing to derive the inertia from, so that of a solid unit cube
    // stands in: mass / 6 about each axis, or 2 for a mass of 12.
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
    // The old compound is retired once the body uses the new one, and freed later by freeRetired.
    if (b.compound) retiredCompounds.push_back(std::move(b.compound));
    b.compound = std::move(compound);
    b.body->setUserIndex2(static_cast<int>(b.id));
    b.body->setDamping(0, 0);
    // World gravity is switched off for the body because integrateForces adds gravity to the
    // velocity itself; otherwise it could count twice.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
        b.body->setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        b.body->setMassProps(b.mass, inertia);
    }
    // setMassProps switches the static flag on for zero mass. Writing the flags worked out earlier
    // clears it again, so a kinematic body is marked kinematic alone.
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

void PhysicsWorld::Impl::leave(ColliderRecord& c, bool forget) {
    // An owned collider has nothing to remove from the world itself; its owner is marked dirty and
    // drops the shape when rebuilt. With forget false the remembered pairs survive, which suits a
    // collider that enters again at once with a new shape or place.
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

void PhysicsWorld::Impl::placeStandalone(ColliderRecord& c) {
    c.object->setWorldTransform(colliderWorld(*c.comp, c.desc));
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    // Before the object is first added it has no broadphase entry to update. Afterwards this call
    // is needed, since the world doesn't refresh the bounds of sleeping objects by itself.
    if (c.object->getBroadphaseHandle()) world.updateSingleAabb(c.object.get());
    c.stamp = c.comp->object().poseStamp();
    staticsChanged(c);
}

// Puts a collider in by one of two routes. With an owner it just marks the body dirty, and
// rebuildBody adds the shape to the compound. Without one it gets its own collision object:
// static, or kinematic when it rides a body. c.shape must already be built.
void PhysicsWorld::Impl::enter(ColliderRecord& c, BodyRecord* owner, BodyRecord* attached,
                               int group) {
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
    if (attached)
        flags =
            (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    c.object->setCollisionFlags(flags);
    // The body's id is kept as a tag so that syncCollider can tell when the collider has come to
    // ride a different body.
    c.object->setUserIndex2(attached ? static_cast<int>(attached->id) : 0);
    // Static ones sleep (their bounds stay put); riding ones stay awake and follow.
    c.object->forceActivationState(attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    placeStandalone(c);
    world.addCollisionObject(c.object.get(), group, maskFor(group));
    staticsChanged(c);
}

// Compares the component with its record and does the least that brings them together: nothing, a
// move, or leaving and entering again. It returns true only when there was nothing to do, which
// sync counts towards sleep.
bool PhysicsWorld::Impl::syncCollider(ColliderRecord& c) {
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
        if (!c.owner && c.attached) {
            placeStandalone(c);
            return false;
        }
        return true;
    }
    // A body that is not in the world counts as none, so the collider isn't tied to something that
    // isn't simulated.
    BodyRecord* body = want && c.attached ? c.attached->record_ : nullptr;
    if (body && !body->inWorld) body = nullptr;
    if (d.kind == ShapeDesc::Kind::None) want = false;
    if (!want) {
        if (!c.inWorld) return true;  // out, and staying out
        leave(c, true);
        return false;
    }

    const bool trigger = k.isTrigger;
    // Turning into a trigger or back forgets the remembered pairs, because a solid contact and a
    // trigger overlap are different relations.
    if (c.inWorld && trigger != c.trigger) leave(c, true);
    BodyRecord* owner = (!trigger && body) ? body : nullptr;
    const int group = trigger
                          ? (body ? kTriggerBody : kTriggerStatic)
                          : (body ? (body->comp->isKinematic ? kKinematic : kDynamic) : kStatic);
    // A triangle mesh suits static and kinematic objects. Triggers and colliders on dynamic bodies
    // get a convex hull even when convex is off.
    const bool hull = d.kind == ShapeDesc::Kind::Mesh &&
                      (d.convex || trigger || (body && !body->comp->isKinematic));
    const Vec3 scale = o.lossyScale();
    const bool shapeChanged = !c.shape || !(d == c.desc) || scale != c.scale || hull != c.hull;
    const int attachedTag = body ? static_cast<int>(body->id) : 0;
    // For an owned collider the group is not compared, since the body carries it. One with its own
    // object must also enter again when its group or the body it rides changes.
    const bool placeChanged =
        !c.inWorld || owner != c.owner ||
        (!owner && (group != c.group || !c.object || c.object->getUserIndex2() != attachedTag));

    if (shapeChanged || placeChanged) {
        if (c.inWorld) leave(c, false);
        if (shapeChanged) {
            std::unique_ptr<btTriangleMesh> tris;
            auto shape = buildShape(d, scale, hull, tris);
            // The old shape may still be in use by a compound until its body is rebuilt, so it is
            // parked instead of freed here, and its triangles with it.
            if (c.shape) retiredShapes.push_back(std::move(c.shape));
            if (c.triangles) retiredMeshes.push_back(std::move(c.triangles));
            c.shape = std::move(shape);
            c.triangles = std::move(tris);
            c.desc = d;
            c.scale = scale;
            c.hull = hull;
            // No shape could be made, for example from an empty mesh, so the collider stays out. A
            // null shape counts as changed, so later syncs try again while the collider is wanted.
            if (!c.shape) {
                dropPairs(c);
                return false;
            }
        }
        c.trigger = trigger;
        enter(c, owner, body, group);
        return false;
    }
    if (!owner) {
        // Its own object: triggers riding a body follow it every step, static ones only
        // when code moved them.
        if (body || moved) placeStandalone(c);
        return false;
    }
    if (moved && &o != &owner->comp->object()) {
        // A child of the body's object: did code move it relative to the body?
        const btTransform local = bodyWorld(*owner).inverse() * colliderWorld(k, d);
        const btTransform& old = c.local;
        // The squared length of 1e-10 allows a drift of about 1e-5. The dot product is taken
        // without its sign because q and -q are the same rotation. The comparison is with the pose
        // from the last rebuild, so slow drift adds up until it is noticed.
        if ((local.getOrigin() - old.getOrigin()).length2() > 1e-10f ||
            std::fabs(std::fabs(local.getRotation().dot(old.getRotation())) - 1) > 1e-6f)
            owner->dirty = true;
    }
    c.stamp = stamp;
    return false;
}

void PhysicsWorld::Impl::syncBody(BodyRecord& b) {
    RigidBody& r = *b.comp;
    if (r.isKinematic != b.kinematic) {
        // Turned kinematic it reads 0. Turned dynamic it starts from what it read as a
        // kinematic body (rest), unless code set a velocity after the switch.
        if (r.isKinematic) r.velocity_ = r.angularVelocity_ = Vec3(0);
        b.dirty = true;
    }
    // The same floor as in rebuildBody: a mass of 0 compares as 1e-4 with 1e-4, and doesn't cause
    // a rebuild at each sync.
    if (std::max(r.mass, 1e-4f) != b.mass || r.centerOfMass != b.com) b.dirty = true;
    if (b.dirty) {
        rebuildBody(b);
        return;
    }
    const uint64_t stamp = r.object().poseStamp();
    // step records the stamp after writing its own result, so a difference here means that
    // something else moved the object.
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

void PhysicsWorld::Impl::syncWheel(WheelRecord& w) {
    PhysicsWheel& k = *w.comp;
    w.active = k.object().activeInHierarchy() && k.enabled();
    if (!w.active) return;
    const uint64_t stamp = k.object().poseStamp();
    // The chassis is looked up again only if the wheel's pose or the set of bodies changed;
    // otherwise the cached record is still right.
    if (stamp != w.stamp || w.bodyGeneration != bodyGeneration) {
        RigidBody* rb = k.attachedBody();
        w.body = rb ? rb->record_ : nullptr;
        w.bodyGeneration = bodyGeneration;
        w.stamp = stamp;
    }
}

// --- Sleeping colliders -----------------------------------------------------------------
//
// A collider without a body whose sync found nothing to do kQuietSyncs times in a row (a
// second of steps) sleeps: it leaves the list synced every step and watches its object's pose.
// It is synced again from the next step when its object or an ancestor is moved, when it is
// shown, hidden, enabled or disabled, when its fields are said to have changed, and whenever a
// body comes, goes, shows, hides or turns kinematic (it may belong to that body now). Mesh
// colliders never sleep: their mesh may change in place. The awake list keeps the order the
// colliders were added in, so the world sees the same changes in the same order as when
// every collider was synced.

namespace {
constexpr int kQuietSyncs = 50;
}

void PhysicsWorld::Impl::wake(ColliderRecord& c) {
    c.quietSyncs = 0;
    if (!c.asleep) return;
    c.asleep = false;
    // The collider is queued instead of being put into awake directly, so waking one can't disturb
    // a loop over that list.
    woken.push_back(&c);
}

void PhysicsWorld::Impl::wakeAll() {
    for (auto& c : colliders)
        if (c->asleep) wake(*c);
}

// Goes down the whole subtree, because moving an object also moves the colliders on its
// descendants. Colliders registered with another world are left alone.
void PhysicsWorld::Impl::wakeUnder(SceneObject& o) {
    for (const auto& comp : o.components())
        if (auto* k = dynamic_cast<Collider*>(comp.get()))
            if (k->record_ && k->record_->world == &self) wake(*k->record_);
    for (const auto& child : o.children()) wakeUnder(*child);
}

void PhysicsWorld::Impl::gatherWoken() {
    if (woken.empty()) return;
    const size_t was = awake.size();
    for (ColliderRecord* c : woken)
        if (!c->listed && !c->asleep) {
            c->listed = true;
            awake.push_back(c);
        }
    woken.clear();
    auto byId = [](const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; };
    std::sort(awake.begin() + static_cast<std::ptrdiff_t>(was), awake.end(), byId);
    // Both halves are in id order, so the merge keeps the list in the order of registration: awake
    // 1, 4, 9 with woken 7, 2 becomes 1, 2, 4, 7, 9.
    std::inplace_merge(awake.begin(), awake.begin() + static_cast<std::ptrdiff_t>(was), awake.end(),
                       byId);
}

void PhysicsWorld::Impl::sync() {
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
    if (bodyGeneration != sleepGeneration) {
        wakeAll();
        sleepGeneration = bodyGeneration;
    }
    // If the engine can't give a reliable list of hits, the whole set is woken, which costs time
    // but misses no move.
    if (!engine.takePoseWatchHits(poseReader, poseHits)) wakeAll();
    for (const auto& hit : poseHits)
        if (SceneObject* o = hit.get()) wakeUnder(*o);
    poseHits.clear();
    gatherWoken();

    bool slept = false;
    for (ColliderRecord* c : awake) {
        const bool quiet = syncCollider(*c);
        // Only colliders with no body may build up quiet syncs. One tied to a body, or with a
        // stale link, starts counting again from zero.
        if (!quiet || c->meshShape || c->owner || c->attached ||
            c->attachedGeneration != bodyGeneration) {
            c->quietSyncs = 0;
            continue;
        }
        if (++c->quietSyncs < kQuietSyncs) continue;
        c->asleep = true;
        // From here on the collider isn't synced, so the watch on its pose is what brings it back
        // when the object moves.
        c->comp->object().watchPose();
        slept = true;
    }
    // Sleepers are dropped after the loop, since erasing inside it would invalidate the iteration.
    if (slept)
        std::erase_if(awake, [](ColliderRecord* c) {
            if (!c->asleep) return false;
            c->listed = false;
            return true;
        });
    if (bodyGeneration != sleepGeneration) {  // a body changed during the sync
        wakeAll();
        gatherWoken();
        sleepGeneration = bodyGeneration;
    }
    // Bodies come after colliders, so one rebuild takes in the changes of all its colliders. Only
    // then can the retired shapes be freed, as the old compounds have been replaced.
    for (auto& b : bodies)
        if (b->inWorld) syncBody(*b);
    for (auto& w : wheels) syncWheel(*w);
    freeRetired();
}

// --- Stepping --------------------------------------------------------------------------

void PhysicsWorld::Impl::integrateForces(float h) {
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
            // Forces and accelerations act over the step and are multiplied by h; impulses and
            // velocity changes apply at once. For mass 2 and h = 0.02, a force of 10 adds 0.1 to
            // the speed, and an impulse of 10 adds 5.
            b.v = r.velocity_ + (g + r.force_ * b.invMass + r.acceleration_) * h +
                  r.impulse_ * b.invMass + r.velocityChange_;
            b.w = r.angularVelocity_ + b.invInertia * (r.torque_ * h + r.angularImpulse_) +
                  r.angularAcceleration_ * h + r.angularVelocityChange_;
        }
        // The accumulators are emptied for kinematic bodies too, so forces given to one don't
        // burst out when it turns dynamic.
        r.force_ = r.acceleration_ = r.impulse_ = r.velocityChange_ = Vec3(0);
        r.torque_ = r.angularAcceleration_ = r.angularImpulse_ = r.angularVelocityChange_ = Vec3(0);
    }
}

ColliderRecord* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int index) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<BodyRecord*>(o->getUserPointer());
        if (b->children.empty()) return nullptr;
        // An index outside the compound falls back to the first child, so a body with children
        // still yields a collider.
        if (index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
        return b->children[index];
    }
    return nullptr;
}

// The step's lists start with room, so that the first contacts, trigger events and pairs
// of a steady frame allocate nothing (a scene with more grows them once).
void PhysicsWorld::Impl::keepListRoom() {
    constexpr size_t kPairs = 256, kContacts = 8, kEvents = 64;
    pairs.reserve(kPairs);
    nextPairs.reserve(kPairs);
    // stepPairs is resized, not just reserved, so that its elements exist and their own contact
    // lists can be given room. The max keeps a list that has already grown from shrinking.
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
// Advances the simulation by h. Forces become velocities first, so the wheels work with them; drag
// and the spin limit follow, then Bullet moves the bodies. The results go back to the components
// before events are delivered, so listeners see the new poses.
void PhysicsWorld::Impl::step(float h) {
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
        // The factor stops at zero, so strong drag halts a body instead of reversing it: with h =
        // 0.02, drag 0.5 gives 0.99, while drag 60 would give -0.2 and becomes 0.
        b.v *= std::max(0.f, 1.f - r.drag * h);
        b.w *= std::max(0.f, 1.f - r.angularDrag * h);
        const float wl = glm::length(b.w);
        // A negative maxAngularVelocity means no limit. The division is reached only when wl
        // exceeds a limit of zero or more, so wl can't be zero there.
        if (r.maxAngularVelocity >= 0 && wl > r.maxAngularVelocity)
            b.w *= r.maxAngularVelocity / wl;
        b.preVelocity = b.v;
        b.body->setLinearVelocity(toBt(b.v));
        b.body->setAngularVelocity(toBt(b.w));
        b.body->clearForces();
    }

    surelyOverlapping.clear();
    // With zero substeps Bullet makes a single step of exactly h, with no clock of its own and no
    // interpolation between steps.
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
        // The inverse of bodyWorld: the rotated centre-of-mass offset is taken off again to get
        // the object's position.
        r.object().setPositionAndRotation(fromBt(t.getOrigin()) - q * b.com, q);
        r.velocity_ = fromBt(b.body->getLinearVelocity());
        r.angularVelocity_ = fromBt(b.body->getAngularVelocity());
        // Bounds at the new pose, for raycasts before the next step.
        world.updateSingleAabb(b.body.get());
    }
    // Poses written back do not count as set by code.
    for (auto& b : bodies)
        if (b->added) b->stamp = b->comp->object().poseStamp();
    for (ColliderRecord* c : awake)  // sleeping ones have no body
        if (c->inWorld && (c->owner || (c->attached && c->object)))
            c->stamp = c->comp->object().poseStamp();
    for (auto& w : wheels)
        if (w->active) w->stamp = w->comp->object().poseStamp();

    gatherAndDeliver();
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(*this, engine)) {}

// Components can outlive the world, so their pointers back to the records are cleared before the
// records are freed.
PhysicsWorld::~PhysicsWorld() {
    for (auto& b : impl_->bodies) b->comp->record_ = nullptr;
    for (auto& c : impl_->colliders) c->comp->record_ = nullptr;
    for (auto& w : impl_->wheels) w->comp->record_ = nullptr;
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
// Takes effect at the next step, as integrateForces and the wheel model read the value from here.
void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->gravity = g;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           RaycastHit& hit, bool hitTriggers) const {
    const Vec3 dir = math::normalize(direction);
    // Written as a negated comparison so that a NaN distance is turned away as well as zero and
    // negative ones.
    if (dir == Vec3(0) || !(maxDistance > 0)) return false;
    // An endless ray is cut to 1e6 units: infinity times a zero component of the direction would
    // give NaN for the end point.
    const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    int mask = kStatic | kDynamic | kKinematic;
    if (hitTriggers) mask |= kTriggerStatic | kTriggerBody;
    return impl_->castRay(origin, origin + dir * reach, nullptr, mask, hit);
}

uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

// Counts bodies that are in the Bullet world now, not those registered: a body just added isn't
// counted until it has been synced.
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

// Adding twice does nothing. Only the record is made here; sync builds the Bullet body later. The
// new generation wakes the sleeping colliders, as they may belong to this body.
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
    rec->meshShape = dynamic_cast<MeshCollider*>(&collider) != nullptr;
    // A new collider starts on the awake list. Ids only grow, so appending it keeps that list in
    // id order, which gatherWoken relies on.
    rec->listed = true;
    collider.record_ = rec.get();
    impl_->awake.push_back(rec.get());
    impl_->colliders.push_back(std::move(rec));
}

void PhysicsWorld::wake(Collider& collider) {
    if (collider.record_) impl_->wake(*collider.record_);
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

// Must run before physicsStep, which works on the records as this leaves them and doesn't look for
// changed components itself.
void PhysicsWorld::beforePhysicsStep(Engine&) {
    impl_->sync();
}

void PhysicsWorld::physicsStep(Engine&, float h) {
    impl_->step(h);
}

// The engine reports the removal of components of any type; those that are not physics types fall
// through. The record has to go here, as it holds a plain pointer to the component.
void PhysicsWorld::componentRemoved(Component& component) {
    if (auto* b = dynamic_cast<RigidBody*>(&component))
        remove(*b);
    else if (auto* c = dynamic_cast<Collider*>(&component))
        remove(*c);
    else if (auto* w = dynamic_cast<PhysicsWheel*>(&component))
        remove(*w);
}

void PhysicsWorld::sceneChanged(Engine&) {}

}  // namespace engine
