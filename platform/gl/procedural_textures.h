// Procedural textures: the pictures materials and interface images name, made in code so the
// game ships no image files.
//
// A material's main texture or an image's sprite names one of these (case-insensitive):
//   checker   grey and white squares, 8 per side      grid      white with dark lines
//   road      asphalt with a dashed centre line       asphalt   fine grey grain
//   grass     green grain                             sand      pale yellow grain
//   stripes   diagonal warning stripes                dots      a dot pattern
//   circle    a white disc with soft edges (alpha)    ring      a white ring (alpha)
//   wheel     a steering wheel: rim, hub and spokes   rounded   a rounded rectangle (alpha)
//   arrow     a right-pointing arrow (alpha)          gradient  white to grey, bottom to top
// Every texture is square with wrapping edges, white-based so the material colour tints it.
// An unknown or empty name gives an empty result; the renderer then draws plain colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

struct TexturePixels {
    int size = 0;               // width = height
    std::vector<uint8_t> rgba;  // row 0 is v = 0
    bool empty() const { return size == 0; }
};

TexturePixels proceduralTexture(std::string_view name);
std::vector<std::string_view> proceduralTextureNames();

}  // namespace engine
