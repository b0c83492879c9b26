// Registers this folder's component types with the engine's type registry.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerVehicleTypes(engine::TypeRegistry& registry);
