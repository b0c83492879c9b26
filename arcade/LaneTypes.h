// Records of the arcade mode, filled in editor lists: weighted pick-ups for the road, the
// messages a touchable block sends, and the cars on sale in the shop.
#pragma once

#include <string>

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace LaneRun::Types {

// A pick-up template and how many times it stands in the road's weighted list.
struct ItemDrop {
    engine::Ref<engine::SceneObject> droppedObject;
    int dropChance = 1;

    template <class R>
    static void describe(R& r) {
        r.field("droppedObject", &ItemDrop::droppedObject);
        r.field("dropChance", &ItemDrop::dropChance);
    }
};

// A message a block sends to the object tagged targetTag when it is touched.
struct TouchFunction {
    std::string functionName = "ChangeScore";
    std::string targetTag = "GameController";
    float functionParameter = 100;

    template <class R>
    static void describe(R& r) {
        r.field("functionName", &TouchFunction::functionName);
        r.field("targetTag", &TouchFunction::targetTag);
        r.field("functionParameter", &TouchFunction::functionParameter);
    }
};

// One car of the shop. lockState 1 or more means owned; the store's value replaces it.
struct ShopItem {
    engine::Ref<engine::SceneObject> itemButton;  // an Image, and a child "TextPrice" with a label
    int lockState = 0;
    int costToUnlock = 10000;
    std::string storeKeyName = "Van1Unlock";

    template <class R>
    static void describe(R& r) {
        r.field("itemButton", &ShopItem::itemButton);
        r.field("lockState", &ShopItem::lockState);
        r.field("costToUnlock", &ShopItem::costToUnlock);
        r.field("storeKeyName", &ShopItem::storeKeyName);
    }
};

}  // namespace LaneRun::Types
