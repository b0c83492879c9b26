// Advert slots: where each banner place of AdService sits on the game's picture.
//
// The rects are in pixels, origin bottom-left, for a picture of w x h; sizes scale as the
// interface does (ui/canvas.h): with the picture's short side over 720, or its long side over
// 1280 where that is smaller (a 4:3 screen), so a layout that keeps clear of a slot on the
// reference screen keeps clear of it on every shape. Nothing is drawn for a slot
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
