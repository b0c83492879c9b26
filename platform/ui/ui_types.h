// Registers the interface components (Canvas, UiRect, TextLabel, Image, Button, ChoiceGroup,
// ButtonClickSound, MenuNavigation, StoreFlag, CopyText,
// PointerTrigger)
// with their scene fields and operations.
#pragma once

namespace engine {
class TypeRegistry;
void registerUiTypes(TypeRegistry& registry);
}  // namespace engine
