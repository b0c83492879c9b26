// speedd: a drag zone. A "Car" body inside it gets drag 1 and drag 0 when it leaves; a
// "Car0" vehicle entering swaps the barrier (entry 0 hidden, entry 1 shown).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class speedd : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SceneObject>> barreier;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
