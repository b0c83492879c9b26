// Registration of every component type the game's scenes may use.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace app {
// Registers the engine modules' and the game folders' types with `registry` (a session's).
// Registering again replaces the descriptors with equal ones.
void registerAllTypes(engine::TypeRegistry& registry);
}  // namespace app
