// CopyText: each time its object is shown, its own TextLabel takes the text of `source` (a
// level-complete panel shows the level timer's final reading).
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/text_label.h"

namespace engine {

class CopyText : public Component {
  public:
    Ref<TextLabel> source;
    void onShow() override;
};

}  // namespace engine
