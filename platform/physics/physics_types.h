// Registers the physics components with the type registry: RigidBody, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider and PhysicsWheel, with their scene fields.
#pragma once

namespace engine {

class TypeRegistry;

void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
