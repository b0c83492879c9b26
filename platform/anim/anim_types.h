// Registers AnimationPlayer ("Play", "Stop", ...) and Animator with their scene fields.
#pragma once

namespace engine {
class TypeRegistry;
void registerAnimTypes(TypeRegistry& registry);
}  // namespace engine
