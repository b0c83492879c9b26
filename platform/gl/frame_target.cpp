/*
 * Owns a framebuffer with a colour and a depth renderbuffer, and copies the colour back into a
 * PixelImage on request. The constructor and resize() both hold the size at one pixel or more, so
 * storage is not requested for an empty picture. Remaking deletes the old GL objects before new
 * ones are generated.
 */
#include "platform/gl/frame_target.h"

#include <algorithm>

#include "platform/gl/gl_api.h"

namespace engine {

FrameTarget::FrameTarget(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    create();
}

FrameTarget::~FrameTarget() {
    release();
}

// Leaves the new framebuffer bound, so a resize() that remakes it also changes the current drawing
// target.
void FrameTarget::create() {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FrameTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
}

void FrameTarget::resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Compared after clamping, so asking for 0 by 0 on a 1 by 1 target keeps its contents.
    if (width == width_ && height == height_) return;
    release();
    width_ = width;
    height_ = height;
    create();
}

void FrameTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void FrameTarget::finish() const {
    glFinish();
}

PixelImage FrameTarget::read() const {
    PixelImage img(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    // glReadPixels delivers the bottom row first.
    img.flipRows();
    return img;
}

}  // namespace engine
