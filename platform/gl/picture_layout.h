// Picture layout: where the game's picture sits in a window or image.
//
// A screen held the way the game is turned (a landscape framebuffer for the landscape
// orientations, auto-rotation counting as landscape; a portrait one for the portrait ones) is
// filled whatever its shape (4:3, 16:9, 20:9 ...): the 3D view widens or narrows with it and
// the interface lays itself out inside (ui/canvas.h). Held the other way (a portrait game in a
// desktop's landscape window) the picture keeps the orientation's reference aspect, 16:9 or
// 9:16, centred and letterboxed, as large as fits. Sizes and positions are whole pixels,
// origin bottom-left as GL and the pointer have it.
#pragma once

#include "platform/core/device.h"

namespace engine {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

bool isPortrait(ScreenOrientation o);
// Width over height of the picture in this orientation.
float pictureAspect(ScreenOrientation o);
// The largest centred rect of that aspect in a framebuffer (at least 1x1 in a non-empty one).
PixelRect letterbox(int framebufferWidth, int framebufferHeight, float aspect);
// Where the picture goes in a framebuffer for the orientation: all of it, or letterboxed.
PixelRect fitPicture(int framebufferWidth, int framebufferHeight, ScreenOrientation o);
// The picture's size for an orientation from the long and short side of a landscape size:
// landscape 1280x720 stays so, portrait turns it to 720x1280.
void pictureSize(ScreenOrientation o, int longSide, int shortSide, int& width, int& height);

}  // namespace engine
