/*
 * Chooses the picture's rectangle from the framebuffer's size and the orientation: the whole area
 * when their shapes agree, otherwise the largest centred fit.
 */
#include "platform/gl/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool isPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

float pictureAspect(ScreenOrientation o) {
    return isPortrait(o) ? 9.f / 16.f : 16.f / 9.f;
}

PixelRect fitPicture(int fw, int fh, ScreenOrientation o) {
    // A square framebuffer counts as landscape. Empty sizes fall through to letterbox(), which
    // turns negatives into 0.
    if (fw > 0 && fh > 0 && (fw < fh) == isPortrait(o)) return {0, 0, fw, fh};
    return letterbox(fw, fh, pictureAspect(o));
}

PixelRect letterbox(int fw, int fh, float aspect) {
    if (fw <= 0 || fh <= 0 || !(aspect > 0)) return {0, 0, std::max(fw, 0), std::max(fh, 0)};
    // Full width is tried first, then full height: 1920x1080 at 9:16 would need height 3413, so it
    // becomes 608x1080 at x = 656.
    int w = fw, h = static_cast<int>(std::lround(fw / aspect));
    if (h > fh) {
        h = fh;
        w = static_cast<int>(std::lround(fh * aspect));
    }
    w = std::clamp(w, 1, fw);
    h = std::clamp(h, 1, fh);
    return {(fw - w) / 2, (fh - h) / 2, w, h};
}

void pictureSize(ScreenOrientation o, int longSide, int shortSide, int& width, int& height) {
    const int l = std::max(longSide, shortSide), s = std::min(longSide, shortSide);
    width = isPortrait(o) ? s : l;
    height = isPortrait(o) ? l : s;
}

}  // namespace engine
