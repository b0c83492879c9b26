// Registers the arcade mode's components with the engine's type registry, under their plain
// class names ("LaneGameController", "LanePlayer", ...), with their scene fields and the
// operations that scenes, messages and delayed calls reach by name.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerArcadeTypes(engine::TypeRegistry& registry);
