// ShowWithText: shows `objects` while the TextLabel `source` has a text, hides them while it is
// empty (a level-complete panel's BONUS caption goes with its amount), checked every frame.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text_label.h"

namespace engine {

class ShowWithText : public Component {
public:
    Ref<TextLabel> source;
    std::vector<Ref<SceneObject>> objects;
    void onShow() override { apply(); }
    void onFrame() override { apply(); }

private:
    void apply();
};

}  // namespace engine
