/*
 * Keeps the fields and the stored values in step. onStart loads the money and the chosen index,
 * UpdateItems reloads the lock states and paints the buttons, and BuyItem stores its changes
 * before its closing UpdateItems reads them back.
 */
#include "arcade/LaneShop.h"

#include "arcade/LaneHelpers.h"
#include "platform/core/format.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace LaneRun {

using engine::PrefsStore;

void LaneShop::onStart() {
    // The field's own value serves as the default while nothing is stored under the key.
    moneyLeft = PrefsStore::GetInt(moneyStoreKey, moneyLeft);
    showMoney();
    currentItem = PrefsStore::GetInt(storeKeyName, currentItem);
    UpdateItems();
}

void LaneShop::showMoney() {
    detail::labelOf(engine::need(moneyText, "moneyText")).text =
        engine::decimalText(moneyLeft) + moneyTextSuffix;
}

void LaneShop::UpdateItems() {
    for (size_t i = 0; i < shopItems.size(); ++i) {
        Types::ShopItem& item = shopItems[i];
        item.lockState = PrefsStore::GetInt(item.storeKeyName, item.lockState);
        engine::SceneObject& button = engine::need(item.itemButton, "shopItems.itemButton");
        auto& image = detail::componentOf<engine::Image>(button, "image");
        // Starts from the unselected tint, so a locked car keeps it even when its index is
        // currentItem.
        image.color = unselectedColor;
        engine::SceneObject* price = button.find("TextPrice");
        if (!price)
            throw engine::SceneError("object '" + button.path() + "' has no child 'TextPrice'");
        if (item.lockState >= 1) {
            price->setActive(false);
            if (static_cast<int>(i) == currentItem) image.color = selectedColor;
        } else {
            detail::labelOf(*price).text = engine::decimalText(item.costToUnlock) + moneyTextSuffix;
        }
    }
}

void LaneShop::BuyItem(int itemNumber) {
    Types::ShopItem& item = engine::need(shopItems, itemNumber, "shopItems");
    if (item.lockState >= 1) {
        SelectItem(itemNumber);
    } else if (item.costToUnlock <= moneyLeft) {
        // With 500 in hand and a cost of 300, the car is stored as owned, 200 is shown and stored,
        // and the car is selected. At a cost of 600 this branch is not reached and money and
        // choice stay as they were.
        item.lockState = 1;
        PrefsStore::SetInt(item.storeKeyName, 1);
        moneyLeft = engine::math::saturatingSub(moneyLeft, item.costToUnlock);
        showMoney();
        PrefsStore::SetInt(moneyStoreKey, moneyLeft);
        SelectItem(itemNumber);
    }
    // Comes after SelectItem so that the tint follows the new currentItem.
    UpdateItems();
}

void LaneShop::SelectItem(int itemNumber) {
    currentItem = itemNumber;
    PrefsStore::SetInt(storeKeyName, itemNumber);
}

}  // namespace LaneRun
