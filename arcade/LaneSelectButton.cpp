/*
 * Passes selectedButton to the event system on show; without either, the focus stays unchanged.
 */
#include "arcade/LaneSelectButton.h"

#include "platform/ui/event_system.h"

namespace LaneRun {

void LaneSelectButton::onShow() {
    if (!selectedButton) return;
    if (auto* events = engine().findService<engine::EventSystem>())
        events->setSelected(selectedButton.get());
}

}  // namespace LaneRun
