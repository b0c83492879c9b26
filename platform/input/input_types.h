// Input has no components; its scene-facing configuration is code. Kept for symmetry with
// the other modules so the app can call every register function alike.
#pragma once

namespace engine {
class TypeRegistry;
inline void registerInputTypes(TypeRegistry&) {}
}  // namespace engine
