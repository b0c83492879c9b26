/*
 * Copies the text once per showing; later changes to the source are not followed.
 */
#include "platform/ui/copy_text.h"

#include "platform/core/scene_object.h"

namespace engine {

void CopyText::onShow() {
    const TextLabel* from = source.get();
    TextLabel* to = object().getComponent<TextLabel>();
    if (from && to) to->text = from->text;
}

}  // namespace engine
