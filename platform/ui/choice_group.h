// ChoiceGroup: a row of buttons of which one is the choice in force (mode, controls, music on
// or off): the chosen button draws marked, the others muted.
//
// options are the buttons' objects. A click on one makes it the choice. With a storeKey, the
// choice also follows the store: option i is chosen while the key holds values[i] (checked
// every frame, so a choice stored by any code shows at once); while the key holds none of
// them the last choice stays; with `writesStore`, a click also stores its option's value
// there (a setting with no component of its own). Without a key, `chosen` (the scene's
// starting choice) moves only with clicks. With `shownBy`, option 0 is chosen while that object is
// shown and option 1 while it is hidden (a music object switched on and off).
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace engine {

class ChoiceGroup : public Component {
  public:
    std::vector<Ref<SceneObject>> options;
    std::string storeKey;
    std::vector<int> values;
    Ref<SceneObject> shownBy;
    int chosen = 0;
    bool writesStore = false;

    void onStart() override;
    void onFrame() override;
    void onShow() override { refresh(); }
    void Choose(int index);

  private:
    void refresh();
    bool listening_ = false;
};

}  // namespace engine
