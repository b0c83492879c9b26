/*
 * Polls the shown vehicle's ownership and the balance every frame, so a purchase or a page turn
 * shows up without any call from the screens; setActive runs only when the state differs.
 */
#include "frontend/ShopTag.h"

#include <algorithm>

#include "common/progress_keys.h"
#include "frontend/Garage.h"
#include "frontend/VehicleSelectionN.h"
#include "frontend/front_helpers.h"
#include "platform/core/format.h"
#include "platform/core/scene_object.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"

void ShopTag::onFrame() {
    const int index = selectionScreen ? VehicleSelectionN::_index : Garage::_index;
    const bool owned = front::vehicleOwned(index);
    if (engine::SceneObject* o = ownedTag.get(); o && o->activeSelf() != owned) o->setActive(owned);
    if (engine::SceneObject* o = price.get(); o && o->activeSelf() == owned) o->setActive(!owned);
    if (engine::TextLabel* l = shortLabel.get();
        l && index >= 0 && static_cast<size_t>(index) < prices.size()) {
        // Subtracts in 64 bits so extreme values cannot overflow, then clamps to fit int: price
        // 5000 with balance 3200 gives 1800, with balance 6000 gives 1.
        const long long missing = static_cast<long long>(prices[static_cast<size_t>(index)]) -
                                  engine::PrefsStore::GetInt(keys::TotalCash);
        l->text = engine::decimalText(static_cast<int>(std::clamp(missing, 1LL, 2147483647LL))) +
                  " MORE COINS NEEDED";
    }
}
