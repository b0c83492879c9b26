// ShopTag: what a vehicle screen says about the shown vehicle beyond its price, for the
// garage and the vehicle-selection screen (their own components write the price label and
// keep doing so; this only changes what is seen round it).
//
// Every frame, for the vehicle the screen shows (Garage::_index, or VehicleSelectionN::_index
// when `selectionScreen` is set):
// - owned: `ownedTag` is shown and `price` hidden, so an owned vehicle reads OWNED, not a
//   price of 0; not owned: the other way round. Either may be left empty.
// - `shortLabel` (on the not-enough-coins message) reads how many coins the vehicle still
//   needs: "<n> MORE COINS NEEDED", n = its price less the balance (at least 1).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine

class ShopTag : public engine::Component {
  public:
    bool selectionScreen = false;
    std::vector<int> prices;
    engine::Ref<engine::SceneObject> price;
    engine::Ref<engine::SceneObject> ownedTag;
    engine::Ref<engine::TextLabel> shortLabel;

    void onFrame() override;
};
