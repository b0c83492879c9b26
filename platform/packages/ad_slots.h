// Advert slots: where each banner place of AdService sits on the game's picture.
//
// The rects are in pixels, origin bottom-left, for a picture of w x h; sizes scale with the
// picture's short side (a 720-pixel short side is the reference). Nothing is drawn for a slot
// unless a layout check asks for its outline, but screens keep their buttons out of the slots
// that they show, so a real banner would never cover one.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ui/ui_rect.h"

struct AdSlot {
    const char* place;  // an AdService banner place
    const char* label;
};

const std::vector<AdSlot>& adSlots();
engine::Rect adSlotRect(std::string_view place, float w, float h);
