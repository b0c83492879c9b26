/*
 * Compares the stored number with the wanted one and switches the target only on a difference.
 */
#include "platform/ui/store_flag.h"

#include "platform/store/prefs_store.h"

namespace engine {

void StoreFlag::refresh() {
    SceneObject* t = target.get();
    if (!t || key.empty()) return;
    // The fallback differs from value (1 when value is 0, else 0), so a missing key hides the
    // target.
    const bool on = PrefsStore::GetInt(key, value == 0 ? 1 : 0) == value;
    if (t->activeSelf() != on) t->setActive(on);
}

}  // namespace engine
