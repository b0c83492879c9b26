// Registers the settings components with the type registry.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerSettingsTypes(engine::TypeRegistry& registry);
