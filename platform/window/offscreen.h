// OffscreenRenderer: renders an engine's frames into pictures with no display at all.
//
// It makes an OpenGL 3.3 core context through EGL on Mesa (the surfaceless platform, else
// the first EGL device, else the default display) and draws into an offscreen framebuffer.
// Typical use, also by render tests:
//   OffscreenRenderer shots;                 // check shots.ok()
//   shots.prepare(engine);                   // Input::screenSize = the picture's size
//   engine.frame(1.0 / 60);
//   PixelImage img = shots.render(engine);   // top row first
// The picture takes the shape of the screen orientation when prepare() is called: long x
// short side in landscape, short x long in portrait.
#pragma once

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/pixel_image.h"

namespace engine {

class OffscreenRenderer {
  public:
    explicit OffscreenRenderer(int longSide = 1280, int shortSide = 720);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void prepare(Engine& engine);
    PixelImage render(Engine& engine);
    // Draws and waits for the picture without reading it back (benchmarks).
    void draw(Engine& engine);
    GlRenderer& renderer() { return *renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }

    struct Context;

  private:
    std::unique_ptr<Context> context_;
    std::unique_ptr<class FrameTarget> target_;
    std::unique_ptr<GlRenderer> renderer_;
    std::string error_;
    int longSide_, shortSide_;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
