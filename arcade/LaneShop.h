// LaneShop: the arcade car shop. It spends the mode's money (kept under moneyStoreKey) on the
// cars of shopItems, stores each car's lock state under the item's own key, and stores the
// chosen car's index under storeKeyName, which the gameplay scene reads to pick its car. The
// item order must match the gameplay scene's car list.
#pragma once

#include <string>
#include <vector>

#include "arcade/LaneTypes.h"
#include "platform/core/component.h"
#include "platform/core/types.h"

namespace LaneRun {

class LaneShop : public engine::Component {
  public:
    int moneyLeft = 0;
    engine::Ref<engine::SceneObject> moneyText;
    std::string moneyTextSuffix = "$";
    std::string moneyStoreKey = "Money";
    std::vector<Types::ShopItem> shopItems;
    int currentItem = 0;
    std::string storeKeyName = "CurrentPlayer";
    engine::Color unselectedColor{0.6f, 0.6f, 0.6f, 1};
    engine::Color selectedColor{1, 1, 1, 1};
    engine::Color errorColor{1, 0, 0, 1};  // kept for the scenes; nothing shows it

    void onStart() override;

    // Re-reads every item's lock state and tints and labels the item buttons.
    void UpdateItems();
    // Chooses an owned car, or buys it when the money suffices; refreshes the buttons.
    void BuyItem(int itemNumber);
    // Chooses a car whatever its lock state; leaves the buttons as they are.
    void SelectItem(int itemNumber);

  private:
    void showMoney();
};

}  // namespace LaneRun
