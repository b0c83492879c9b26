// The interface skin: how panels, buttons and text look on screen.
//
// Every plain image (no sprite of its own) that is smaller than the screen draws as a rounded
// rectangle stretched by 9-slice (corners keep their radius at any size); panels and buttons
// cast a soft shadow; a button stands on a darker lip, sinks onto it while pressed, greys out
// while not interactable, wears a gold ring when it is the chosen option of a choice, is muted
// when it is another option, and wears a white ring while it is the element that keyboard or
// gamepad navigation has selected. Text that has no opaque backing (drawn straight over the 3D
// world) gets a dark outline. Sizes are in canvas units and scale with the canvas.
//
// The pictures the skin stretches are made here in code ("skin/panel", "skin/shadow").
#pragma once

#include <string_view>

#include "platform/core/types.h"
#include "platform/gl/procedural_textures.h"
#include "platform/ui/ui_rect.h"

namespace engine::skin {

// Canvas units.
inline constexpr float kCorner = 14;       // corner radius of panels and buttons
inline constexpr float kShadowOffset = 5;  // the shadow falls this far below
inline constexpr float kShadowSpread = 8;  // and reaches this far out
inline constexpr float kLip = 6;           // height of a button's darker lip
inline constexpr float kRing = 4;          // width of the chosen / selected ring
inline constexpr Color kShadow{0, 0, 0, 0.38f};
inline constexpr Color kChosenRing{1.0f, 0.82f, 0.25f, 1};
inline constexpr Color kSelectedRing{1, 1, 1, 1};
inline constexpr Color kOutline{0.02f, 0.03f, 0.05f, 0.9f};
// An image at least this opaque backs the text drawn on it (no outline needed).
inline constexpr float kBackingAlpha = 0.5f;

// The skin's pictures; empty for other names.
TexturePixels texture(std::string_view name);
// Texels from a skin picture's edge to where its corner's curve ends.
float textureCorner(std::string_view name);
inline constexpr int kTextureSize = 64;

// A rotation of the interface about a point (a steering wheel turns its picture).
struct Turn {
    Vec2 pivot{0, 0};
    float cos = 1, sin = 0;
    static Turn degrees(Vec2 pivot, float deg);
    Vec2 apply(Vec2 p) const;
    bool none() const { return sin == 0 && cos == 1; }
};

Color mix(Color a, Color b, float t);
// The colour pressed, disabled or muted buttons take from their own.
Color darker(Color c, float k);
Color muted(Color c);
Color disabled(Color c);

}  // namespace engine::skin
