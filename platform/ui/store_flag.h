// StoreFlag: shows `target` while the store's `key` holds `value`, hides it otherwise (a
// level tile's "finished" mark). Checked when shown and every frame.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {

class StoreFlag : public Component {
  public:
    std::string key;
    int value = 1;
    Ref<SceneObject> target;

    void onShow() override { refresh(); }
    void onFrame() override { refresh(); }

  private:
    void refresh();
};

}  // namespace engine
