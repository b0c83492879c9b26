// Registers the outside-package components with the type registry: the vehicle controller,
// chase camera and on-screen controls, the waypoint mover and the on-foot character controller.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerPackageTypes(engine::TypeRegistry& registry);
