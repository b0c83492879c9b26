// Registers the campaign's component types with the engine's type registry.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerFlowTypes(engine::TypeRegistry& registry);
