/*
 * Holds the fixed table of banner places and works out each one's pixel rect, anchored to the
 * picture's edges or centre line and scaled with its size.
 */
#include "platform/packages/ad_slots.h"

#include <algorithm>

const std::vector<AdSlot>& adSlots() {
    static const std::vector<AdSlot> slots = {
        {"AdaptiveTop", "ad slot: adaptive banner"},
        {"Bottom", "ad slot: banner"},
        {"TopLeft", "ad slot: banner"},
        {"RectangleTop", "ad slot: rectangle"},
        {"RectangleBottomLeft", "ad slot: rectangle"},
    };
    return slots;
}

engine::Rect adSlotRect(std::string_view place, float w, float h) {
    // The tighter side sets the scale: 1280x720 gives 1, while 1024x768 gives min(1.067, 0.8) =
    // 0.8.
    const float u = std::min(std::min(w, h) / 720.f, std::max(w, h) / 1280.f);
    if (place == "AdaptiveTop") return {{w * 0.5f - 364 * u, h - 90 * u}, {w * 0.5f + 364 * u, h}};
    if (place == "Bottom") return {{w * 0.5f - 240 * u, 0}, {w * 0.5f + 240 * u, 75 * u}};
    if (place == "TopLeft") return {{0, h - 75 * u}, {480 * u, h}};
    if (place == "RectangleTop")
        return {{w * 0.5f - 225 * u, h - 375 * u}, {w * 0.5f + 225 * u, h}};
    // Any unrecognised name also gets this rect.
    return {{0, 0}, {450 * u, 375 * u}};  // RectangleBottomLeft
}
