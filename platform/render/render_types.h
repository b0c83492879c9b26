// Registers the render components (MeshHolder, MeshRenderer, Light, Camera, ParticleEmitter,
// Trail, SceneLighting) with their scene fields and operations.
#pragma once

namespace engine {
class TypeRegistry;
void registerRenderTypes(TypeRegistry& registry);
}  // namespace engine
