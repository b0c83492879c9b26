/*
 * Maps the platform name from the device service to one of three strings and writes it to the
 * object's label at start.
 */
#include "arcade/LaneTextByPlatform.h"

#include <string_view>

#include "arcade/LaneHelpers.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/ui/text_label.h"

namespace LaneRun {

namespace {
// The result points into t, so it is valid only while t lives. Null means no match, and the caller
// then skips the label lookup.
const std::string* textFor(const LaneTextByPlatform& t, std::string_view platform) {
    for (std::string_view p : {"Windows", "macOS", "Linux"})
        if (platform == p) return &t.computerText;
    for (std::string_view p : {"iOS", "Android"})
        if (platform == p) return &t.mobileText;
    for (std::string_view p : {"PS4", "XboxOne"})
        if (platform == p) return &t.consoleText;
    return nullptr;
}
}  // namespace

void LaneTextByPlatform::onStart() {
    if (const std::string* text = textFor(*this, engine().service<engine::Device>().platformName()))
        detail::labelOf(object()).text = *text;
}

}  // namespace LaneRun
