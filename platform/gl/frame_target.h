// FrameTarget: an offscreen framebuffer to render into and read back (screenshots, tests).
//
// Colour RGBA8 and a 24-bit depth buffer of a fixed size; resize() remakes them. A GL 3.3
// core context must be current. bind() makes it the drawing target; read() returns its
// pixels top row first.
#pragma once

#include "platform/gl/pixel_image.h"

namespace engine {

class FrameTarget {
  public:
    FrameTarget(int width, int height);
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void resize(int width, int height);
    void bind() const;
    PixelImage read() const;
    // Waits until everything drawn so far is in the picture.
    void finish() const;

  private:
    void create();
    void release();
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_, height_;
    bool ok_ = false;
};

}  // namespace engine
