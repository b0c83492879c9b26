/*
 * Adds its sound listeners in a single pass at start, so a Button placed in the subtree later gets
 * none.
 */
#include "platform/ui/button_click_sound.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/ui/button.h"

namespace engine {

void ButtonClickSound::onStart() {
    AudioSource* s = source.get();
    // Without a source nothing is hooked and listening_ stays false.
    if (listening_ || !s) return;
    listening_ = true;
    const SceneObject* sourceObject = &s->object();
    for (Button* b : object().getComponentsInChildren<Button>(true)) {
        const bool playsItAlready =
            std::any_of(b->onClick.begin(), b->onClick.end(),
                        [&](const Binding& c) { return c.target.get() == sourceObject; });
        if (playsItAlready) continue;
        Ref<AudioSource> src = source;
        b->addClickListener([src] {
            // The clip is read at click time, so a clip changed on the source is the one heard.
            if (AudioSource* a = src.get(); a && a->clip) a->playOneShot(a->clip);
        });
    }
}

}  // namespace engine
