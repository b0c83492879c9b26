// The physics components' own methods; the simulation itself is in physics_world.cpp.

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_records.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_holder.h"

namespace engine {

// --- RigidBody -------------------------------------------------------------------------------

RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      isKinematic(o.isKinematic),
      useGravity(o.useGravity),
      interpolation(o.interpolation),
      centerOfMass(o.centerOfMass),
      maxAngularVelocity(o.maxAngularVelocity) {}

// The world is reached through the record, so a body without one has nothing to remove.
RigidBody::~RigidBody() {
    if (record_) record_->world->remove(*this);
}

void RigidBody::onCreate() {
    engine().service<PhysicsWorld>().add(*this);
}

// A kinematic body reads as not moving, whatever velocity_ holds, and the setter below ignores
// writes to it. pointVelocity() is therefore zero for such a body as well.
Vec3 RigidBody::velocity() const {
    return isKinematic ? Vec3(0) : velocity_;
}
void RigidBody::setVelocity(const Vec3& v) {
    if (!isKinematic) velocity_ = v;
}
Vec3 RigidBody::angularVelocity() const {
    return isKinematic ? Vec3(0) : angularVelocity_;
}
void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!isKinematic) angularVelocity_ = w;
}

// Adds the spin's share, angular velocity cross the arm from the centre of mass. Turning at 2
// rad/s about y, a point 3 m along x gains 6 m/s along -z.
Vec3 RigidBody::pointVelocity(const Vec3& p) const {
    return velocity() + glm::cross(angularVelocity(), p - worldCenterOfMass());
}

// Only adds to a running sum and leaves the velocity as it is. Each mode has its own sum because
// the units differ, so calls with different modes can be mixed freely.
void RigidBody::addForce(const Vec3& f, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            acceleration_ += f;
            break;
        case ForceMode::Impulse:
            impulse_ += f;
            break;
        case ForceMode::VelocityChange:
            velocityChange_ += f;
            break;
    }
}

// Only the rotation is applied, so the object's scale does not change the strength of the force.
void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) {
    addForce(object().rotation() * f, mode);
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            angularAcceleration_ += t;
            break;
        case ForceMode::Impulse:
            angularImpulse_ += t;
            break;
        case ForceMode::VelocityChange:
            angularVelocityChange_ += t;
            break;
    }
}

// Splits the push into a force and the torque it makes about the centre of mass. A force of 10
// along y, applied 2 m along x from the centre, adds a torque of 20 about z; a force through the
// centre adds none.
void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    addForce(f, mode);
    addTorque(glm::cross(p - worldCenterOfMass(), f), mode);
}

// The offset is rotated but not scaled: (0, -0.5, 0) stays half a metre from the object's position
// on an object scaled by 2.
Vec3 RigidBody::worldCenterOfMass() const {
    return object().position() + object().rotation() * centerOfMass;
}

// Having a record is not enough; its `added` flag must be set too.
bool RigidBody::inWorld() const {
    return record_ && record_->added;
}

// --- Colliders -------------------------------------------------------------------------------

Collider::Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger) {}

// Copies start with a null record_, so destroying a copy cannot remove the original's record.
Collider::~Collider() {
    if (record_) record_->world->remove(*this);
}

void Collider::onCreate() {
    engine().service<PhysicsWorld>().add(*this);
}

// Does nothing without a record, which lets onShow() and onHide() call it unconditionally.
void Collider::fieldsChanged() {
    if (record_) record_->world->wake(*this);
}
void Collider::onShow() {
    fieldsChanged();
}
void Collider::onHide() {
    fieldsChanged();
}

// Searched on every call, so the answer follows a change of parent.
RigidBody* Collider::attachedBody() const {
    return object().getComponentInParent<RigidBody>();
}

bool Collider::inWorld() const {
    return record_ && record_->inWorld;
}

Bounds Collider::bounds() const {
    const ShapeDesc d = shape();
    const SceneObject& o = object();
    // Mirrored objects have negative scale, and a radius needs the size alone.
    const Vec3 s = glm::abs(o.lossyScale());
    switch (d.kind) {
        case ShapeDesc::Kind::Box:
            return Bounds{d.center, glm::abs(d.size) * 0.5f}.transformed(o.localToWorld());
        case ShapeDesc::Kind::Sphere: {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with
            // scale (1, 3, 2) gives 1.5.
            const float r = std::fabs(d.radius) * std::max({s.x, s.y, s.z});
            return Bounds{o.transformPoint(d.center), Vec3(r)};
        }
        case ShapeDesc::Kind::Capsule: {
            Vec3 e(std::fabs(d.radius));
            // Keeps the index inside the vector when `direction` is out of range.
            const int axis = std::clamp(d.direction, 0, 2);
            // Height includes the caps, so half of it is the extent along the axis, but never less
            // than the radius. Radius 0.5 and height 2 give 1; height 0.6 gives 0.5.
            e[axis] = std::max(e[axis], std::fabs(d.height) * 0.5f);
            return Bounds{d.center, e}.transformed(o.localToWorld());
        }
        case ShapeDesc::Kind::Mesh:
            if (d.mesh) return d.mesh->bounds().transformed(o.localToWorld());
            break;
        case ShapeDesc::Kind::None:
            break;
    }
    // Without a shape the result is an empty box at the object's position.
    return Bounds{o.position(), Vec3(0)};
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.center = center;
    d.size = size;
    return d;
}

ShapeDesc SphereCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

void MeshCollider::setMesh(MeshPtr m) {
    mesh = std::move(m);
    ++rebuilds_;
}

const Mesh* MeshCollider::currentMesh() const {
    // An explicit mesh wins over the holder's.
    if (mesh) return mesh.get();
    if (auto* holder = object().getComponent<MeshHolder>()) return holder->mesh.get();
    return nullptr;
}

ShapeDesc MeshCollider::shape() const {
    ShapeDesc d;
    const Mesh* m = currentMesh();
    // Leaves the kind at None, which bounds() answers with its empty box.
    if (!m) return d;
    d.kind = ShapeDesc::Kind::Mesh;
    d.mesh = m;
    // The version and the revision are part of the comparison, so a mesh changed in place makes
    // the description differ though the pointer is the same.
    d.meshVersion = m->version();
    d.revision = rebuilds_;
    d.convex = convex;
    return d;
}

// --- Wheels ----------------------------------------------------------------------------------

float WheelFrictionCurve::evaluate(float slip) const {
    // The sign is dropped, so the curve gives the same grip for slip in either direction.
    const float s = std::fabs(slip);
    // Grip rises in a straight line from zero to its peak. A peak at slip 0 would mean dividing by
    // zero, so the peak value is returned directly.
    if (s <= extremumSlip)
        return extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
    // Past the peak, grip blends towards the asymptote. With the peak 1 at 0.4 and the asymptote
    // 0.5 at 0.8, a slip of 0.6 gives 0.75. The two tests ensure that the divisor is positive; if
    // the asymptote does not lie beyond the peak, this part is skipped.
    if (s < asymptoteSlip) {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        return extremumValue + (asymptoteValue - extremumValue) * t;
    }
    return asymptoteValue;
}

PhysicsWheel::PhysicsWheel(const PhysicsWheel& o)
    : Component(o),
      radius(o.radius),
      mass(o.mass),
      center(o.center),
      suspensionDistance(o.suspensionDistance),
      spring(o.spring),
      damper(o.damper),
      targetPosition(o.targetPosition),
      rollingResistance(o.rollingResistance),
      forwardFriction(o.forwardFriction),
      sidewaysFriction(o.sidewaysFriction),
      motorTorque(o.motorTorque),
      brakeTorque(o.brakeTorque),
      steerAngle(o.steerAngle) {}

PhysicsWheel::~PhysicsWheel() {
    if (record_) record_->world->remove(*this);
}

void PhysicsWheel::onCreate() {
    engine().service<PhysicsWorld>().add(*this);
}

RigidBody* PhysicsWheel::attachedBody() const {
    return object().getComponentInParent<RigidBody>();
}

// In the air `hit` is left untouched, so callers must check the result before reading it.
bool PhysicsWheel::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void PhysicsWheel::getWorldPose(Vec3& position, Quat& rotation) const {
    const SceneObject& o = object();
    const Quat rot = o.rotation();
    const Vec3 up = rot * Vec3(0, 1, 0);
    // A negative distance becomes 0, since std::clamp needs its upper bound to be no lower than
    // its lower one.
    const float travel = std::max(0.f, suspensionDistance);
    // An unloaded wheel hangs the full travel below `center`, and a fully compressed one sits at
    // it. With travel 0.3 and compression 0.1 the wheel is 0.2 below.
    position = o.transformPoint(center) - up * (travel - std::clamp(compression_, 0.f, travel));
    // The rightmost rotation acts first: spin about the axle, then steering, then the object's own
    // rotation. Swapping the first two would make the steering axis turn with the spin.
    rotation = rot * math::axisAngle(steerAngle, Vec3(0, 1, 0)) *
               math::axisAngle(spinAngle_, Vec3(1, 0, 0));
}

}  // namespace engine
