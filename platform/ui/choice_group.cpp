/*
 * Keeps a row of option buttons in step with one chosen index. Start, show, frame and click all
 * end in refresh(), which first works out the index and then writes the look of every option's
 * button.
 */
#include "platform/ui/choice_group.h"

#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"

namespace engine {

void ChoiceGroup::onStart() {
    if (!listening_) {
        listening_ = true;
        for (size_t i = 0; i < options.size(); ++i)
            if (SceneObject* o = options[i].get())
                if (Button* b = o->getComponent<Button>()) {
                    // The listener holds a Ref, not this, so a click after the group is gone does
                    // nothing.
                    Ref<ChoiceGroup> self = ref<ChoiceGroup>();
                    const int index = static_cast<int>(i);
                    b->addClickListener([self, index] {
                        if (ChoiceGroup* g = self.get()) g->Choose(index);
                    });
                }
    }
    refresh();
}

void ChoiceGroup::onFrame() {
    refresh();
}

void ChoiceGroup::Choose(int index) {
    chosen = index;
    // Stored before refresh(), which reads the key back and would otherwise return chosen to the
    // old value.
    if (writesStore && !storeKey.empty() && index >= 0 &&
        static_cast<size_t>(index) < values.size())
        PrefsStore::SetInt(storeKey, values[static_cast<size_t>(index)]);
    refresh();
}

void ChoiceGroup::refresh() {
    if (!storeKey.empty() && PrefsStore::HasKey(storeKey)) {
        const int stored = PrefsStore::GetInt(storeKey);
        // The loop runs on after a match, so with values 1, 2, 1 a stored 1 chooses index 2.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] == stored) chosen = static_cast<int>(i);
    }
    // Read last, so it overrides both the store and a click.
    if (SceneObject* o = shownBy.get()) chosen = o->activeSelf() ? 0 : 1;
    for (size_t i = 0; i < options.size(); ++i)
        if (SceneObject* o = options[i].get())
            if (Button* b = o->getComponent<Button>())
                b->choice = static_cast<int>(i) == chosen ? ChoiceLook::On : ChoiceLook::Off;
}

}  // namespace engine
