// Registers AudioSource with its scene fields and its operations ("Play", "Stop", ...).
#pragma once

namespace engine {
class TypeRegistry;
void registerAudioTypes(TypeRegistry& registry);
}  // namespace engine
