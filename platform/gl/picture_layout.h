// Picture layout: where the game's picture sits in a window or image.
//
// The picture keeps the screen orientation's aspect: 16:9 in the landscape orientations,
// 9:16 in the portrait ones (auto-rotation counts as landscape). In a framebuffer of another
// shape it is centred and letterboxed (bars above and below, or left and right), as large as
// fits. Sizes and positions are whole pixels, origin bottom-left as GL and the pointer have it.
#pragma once

#include "platform/core/device.h"

namespace engine {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

bool isPortrait(ScreenOrientation o);
// Width over height of the picture in this orientation.
float pictureAspect(ScreenOrientation o);
// The largest centred rect of that aspect in a framebuffer (at least 1x1 in a non-empty one).
PixelRect letterbox(int framebufferWidth, int framebufferHeight, float aspect);
// The picture's size for an orientation from the long and short side of a landscape size:
// landscape 1280x720 stays so, portrait turns it to 720x1280.
void pictureSize(ScreenOrientation o, int longSide, int shortSide, int& width, int& height);

}  // namespace engine
