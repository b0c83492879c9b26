/*
 * Describes the physics components to the type registry so that their fields can be read from and
 * written to JSON. Plain settings are bound straight to data members. Values reached through
 * accessors get hand-built FieldInfo entries, appended after the plain ones: body velocities go
 * through getter and setter, and the wheel's measured state can be written out but not read in.
 */
#include "platform/physics/physics_types.h"

#include "platform/core/registry_builder.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render_codecs.h"

namespace engine {

namespace {

// A value the simulation owns, shown in prints and settable through its setter.
template <class T, class V>
FieldInfo stateField(std::string name, V (T::*get)() const, void (T::*set)(const V&)) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [get, set](Component& c, const json& j, LoadContext& ctx) {
        // The current value is the starting point, so whatever readField leaves untouched goes
        // back through the setter unchanged.
        V v = (static_cast<T&>(c).*get)();
        readField(j, v, ctx);
        (static_cast<T&>(c).*set)(v);
    };
    f.write = [get](const Component& c) { return writeField((static_cast<const T&>(c).*get)()); };
    return f;
}

// Builds a field that is output only: write calls the getter, while read reports a failure through
// the load context and leaves the component as it was.
template <class T, class V>
FieldInfo readOnlyField(std::string name, V (T::*get)() const) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [](Component&, const json&, LoadContext& ctx) { ctx.fail("the field is read-only"); };
    f.write = [get](const Component& c) { return writeField((static_cast<const T&>(c).*get)()); };
    return f;
}

}  // namespace

void registerPhysicsTypes(TypeRegistry& registry) {
    // The builder is kept in a variable because the velocity fields need its info() after the
    // chained calls.
    auto body = registerType<RigidBody>(registry, "RigidBody");
    body.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("useGravity", &RigidBody::useGravity)
        .field("interpolation", &RigidBody::interpolation)
        .field("centerOfMass", &RigidBody::centerOfMass)
        .field("maxAngularVelocity", &RigidBody::maxAngularVelocity);
    // Velocity has no public data member to bind, so the entry is built from the accessors and
    // pushed onto the list directly.
    body.info().fields.push_back(
        stateField("velocity", &RigidBody::velocity, &RigidBody::setVelocity));
    body.info().fields.push_back(
        stateField("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity));

    // isTrigger is declared in Collider, so even &BoxCollider::isTrigger would have the type bool
    // Collider::*. The cast turns it into a member pointer of the registered class; the other
    // collider types need the same.
    registerType<BoxCollider>(registry, "BoxCollider")
        .field("isTrigger", static_cast<bool BoxCollider::*>(&Collider::isTrigger))
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
    registerType<SphereCollider>(registry, "SphereCollider")
        .field("isTrigger", static_cast<bool SphereCollider::*>(&Collider::isTrigger))
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
    registerType<CapsuleCollider>(registry, "CapsuleCollider")
        .field("isTrigger", static_cast<bool CapsuleCollider::*>(&Collider::isTrigger))
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    registerType<MeshCollider>(registry, "MeshCollider")
        .field("isTrigger", static_cast<bool MeshCollider::*>(&Collider::isTrigger))
        .field("mesh", &MeshCollider::mesh)
        .field("convex", &MeshCollider::convex);

    // These are the tunable values and the driver inputs (motor, brake, steer). The wheel's spin
    // angle and compression are not registered, so they are not part of the field list.
    auto wheel = registerType<PhysicsWheel>(registry, "PhysicsWheel");
    wheel.field("radius", &PhysicsWheel::radius)
        .field("mass", &PhysicsWheel::mass)
        .field("center", &PhysicsWheel::center)
        .field("suspensionDistance", &PhysicsWheel::suspensionDistance)
        .field("spring", &PhysicsWheel::spring)
        .field("damper", &PhysicsWheel::damper)
        .field("targetPosition", &PhysicsWheel::targetPosition)
        .field("rollingResistance", &PhysicsWheel::rollingResistance)
        .field("forwardFriction", &PhysicsWheel::forwardFriction)
        .field("sidewaysFriction", &PhysicsWheel::sidewaysFriction)
        .field("motorTorque", &PhysicsWheel::motorTorque)
        .field("brakeTorque", &PhysicsWheel::brakeTorque)
        .field("steerAngle", &PhysicsWheel::steerAngle);
    // rpm and isGrounded are results of the simulation with no setter, so a document that supplies
    // them gets the read-only failure.
    wheel.info().fields.push_back(readOnlyField("rpm", &PhysicsWheel::rpm));
    wheel.info().fields.push_back(readOnlyField("isGrounded", &PhysicsWheel::isGrounded));
}

}  // namespace engine
