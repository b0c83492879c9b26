// The GL of this platform: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL2) in the
// browser. The renderer is written once against what both have. Its shaders start with
// "#version 330 core"; shaderSource() gives the text this platform compiles (in the browser
// "#version 300 es" with a default precision), and clearDepth() the one call named apart.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include <cstring>
#include <string>

namespace engine::gldetail {

inline std::string shaderSource(const char* src) {
#if defined(__EMSCRIPTEN__)
    constexpr const char* kDesktop = "#version 330 core";
    if (std::strncmp(src, kDesktop, std::strlen(kDesktop)) == 0)
        return std::string(
                   "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                   "precision highp sampler2D;") +
               (src + std::strlen(kDesktop));
#endif
    return src;
}

inline void clearDepth(float depth) {
#if defined(__EMSCRIPTEN__)
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
}

}  // namespace engine::gldetail
