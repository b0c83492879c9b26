/*
 * Mirrors whether a label has text onto a list of objects.
 */
#include "frontend/HideWhenEmpty.h"

#include "platform/core/scene_object.h"
#include "platform/ui/text_label.h"

void HideWhenEmpty::apply() {
    const engine::TextLabel* label = source.get();
    // A missing label counts as empty, so the targets are hidden then too.
    const bool shown = label && !label->text.empty();
    // Unset targets are skipped, and setActive is called only when the state differs.
    for (const auto& t : targets)
        if (engine::SceneObject* o = t.get(); o && o->activeSelf() != shown) o->setActive(shown);
}
