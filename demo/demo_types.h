// Registration of the demo folder's component types (the self-playing driver).
#pragma once

namespace engine {
class TypeRegistry;
}

void registerDemoTypes(engine::TypeRegistry& registry);
