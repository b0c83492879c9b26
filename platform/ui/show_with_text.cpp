/*
 * Switches only objects whose own active flag differs; an unset source counts as empty text.
 */
#include "platform/ui/show_with_text.h"

namespace engine {

void ShowWithText::apply() {
    const TextLabel* label = source.get();
    const bool shown = label && !label->text.empty();
    for (const auto& r : objects)
        if (SceneObject* o = r.get(); o && o->activeSelf() != shown) o->setActive(shown);
}

}  // namespace engine
