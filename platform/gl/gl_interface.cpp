// The interface pass: canvases, their images, buttons and labels in the skin (ui_skin.h), and
// the outlines of advert slots when asked for.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/gl/icon_font.h"
#include "platform/gl/procedural_textures.h"
#include "platform/gl/ui_skin.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/ad_slots.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/menu_navigation.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace engine {

using namespace gldetail;

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Skin pictures are generated on first use and kept by name. A name that yields no pixels is
// stored as 0, so the generator is not run for it again, and the white texture is handed out in
// its place.
GLuint GlRenderer::Impl::skinTexture(std::string_view name) {
    auto it = textures.find(name);
    if (it == textures.end()) {
        GLuint id = 0;
        const TexturePixels px = skin::texture(name);
        if (!px.empty()) {
            glGenTextures(1, &id);
            uploadTexture(id, px.size, px.size, px.rgba.data());
        }
        it = textures.emplace(std::string(name), id).first;
    }
    return it->second ? it->second : whiteTexture;
}

namespace {

// The turn is applied to the position here on the CPU, not by a matrix, so pieces at different
// angles can go into the same batch. Texture coordinates stay as they are, and the picture turns
// with its corners.
SpriteVertex vertex(Vec2 p, Vec2 uv, Color c, const UiPass* turn) {
    if (turn && turn->angle != 0) p = skin::Turn::degrees(turn->pivot, turn->angle).apply(p);
    return SpriteVertex{p.x, p.y, 0, uv.x, uv.y, c.r, c.g, c.b, c.a};
}

// uv0 belongs to corner p0 and uv1 to p1. Without a turn the batch's own quad does the work; a
// turned one needs four separately rotated corners.
void quad(SpriteBatch& batch, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c, const UiPass* turn) {
    if (!turn || turn->angle == 0) return batch.quad(p0, p1, uv0, uv1, c);
    const SpriteVertex a = vertex(p0, uv0, c, turn),
                       b = vertex({p1.x, p0.y}, {uv1.x, uv0.y}, c, turn),
                       d = vertex(p1, uv1, c, turn),
                       e = vertex({p0.x, p1.y}, {uv0.x, uv1.y}, c, turn);
    // Both triangles run counter-clockwise and share the diagonal from a to d.
    batch.triangle(a, b, d);
    batch.triangle(a, d, e);
}

// A rounded rect: the picture's corners keep `corner` pixels at any size, its edges and middle
// stretch. `hollow` leaves the middle out where an opaque face drawn next covers it: most of a
// shadow's or a lip's pixels, blended for nothing on a software rasteriser.
void nineSlice(SpriteBatch& batch, Rect r, float corner, float texCorner, Color c,
               const UiPass* turn, bool hollow = false) {
    const Vec2 size = r.size();
    if (size.x <= 0 || size.y <= 0 || c.a <= 0) return;
    // The corner shrinks to half the shorter side so that opposite corners cannot cross. A rect of
    // 100 by 20 with a corner of 16 gets 10, which leaves its middle row with no height.
    const float k = std::min({corner, size.x * 0.5f, size.y * 0.5f});
    // t is where the picture's corner ends, as a fraction of the texture. The outer coordinates
    // start half a texel in, at the centre of the border texels, so filtering does not reach past
    // the edge.
    const float t = texCorner / skin::kTextureSize, in = 0.5f / skin::kTextureSize;
    const float xs[4] = {r.min.x, r.min.x + k, r.max.x - k, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + k, r.max.y - k, r.max.y};
    const float us[4] = {in, t, 1 - t, 1 - in};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Drops the rows and columns that collapsed when the corners met; a hollow slice loses
            // only its centre cell.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j] || (hollow && i == 1 && j == 1)) continue;
            quad(batch, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], us[j]},
                 {us[i + 1], us[j + 1]}, c, turn);
        }
}

Rect grow(Rect r, float by) {
    return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}
Rect moved(Rect r, Vec2 d) {
    return {r.min + d, r.max + d};
}

}  // namespace

// Lays the text out in a box of the given size, then adds the box's lower-left corner to each
// glyph, because layout() works relative to it. Outline copies go into the batch before the text
// itself, so the text covers their middle. Empty, fully transparent or sub-pixel text returns
// before an atlas is asked for.
void GlRenderer::Impl::drawText(std::string_view text, const std::string& font, float pixelSize,
                                Color color, float x0, float y0, float x1, float y1, int alignment,
                                bool outline, const UiPass* turn) {
    if (text.empty() || color.a <= 0 || pixelSize < 1) return;
    const FontAtlas* atlas = fonts.atlas(font, pixelSize);
    if (!atlas) return;
    // If the translation to icon characters comes back empty, the text is laid out as it was
    // given.
    const std::string icons = isIconFont(font) ? iconText(text) : std::string();
    const TextLayout layout = atlas->layout(icons.empty() ? text : icons, x1 - x0, y1 - y0,
                                            static_cast<TextAlignment>(alignment));
    const FontSlot& slot = fontTexture(*atlas);
    batch.state(slot.texture, SpriteMode::Coverage);
    // Maps the atlas's own 0 to 1 coordinates into its slot of the texture: with a scale of 0.5
    // and an offset of 0.25, a u of 1 lands at 0.75.
    auto uv = [&](float u, float v) {
        return Vec2(slot.offset.x + u * slot.scale.x, slot.offset.y + v * slot.scale.y);
    };
    // Positions have y up while v0 is the glyph's top, so the lower edge takes v1 and the upper
    // edge v0.
    auto glyphs = [&](Vec2 d, Color c) {
        for (const GlyphQuad& g : layout.quads)
            quad(batch, {x0 + g.x0 + d.x, y0 + g.y0 + d.y}, {x0 + g.x1 + d.x, y0 + g.y1 + d.y},
                 uv(g.u0, g.v1), uv(g.u1, g.v0), c, turn);
    };
    if (outline) {
        // A sixteenth of the text size, but at least one pixel: 48 pixel text gets 3, 12 pixel
        // text gets 1.
        const float w = std::max(1.f, pixelSize / 16.f);
        Color o = skin::kOutline;
        // The outline fades together with its text.
        o.a *= color.a;
        // Eight copies, 45 degrees apart, rounded to whole pixels so the outline stays as sharp as
        // the glyphs. With a width of 3 the diagonal copies move by 2 each way.
        for (int i = 0; i < 8; ++i) {
            const float a = i * 3.14159265f / 4;
            glyphs({std::round(std::cos(a) * w), std::round(std::sin(a) * w)}, o);
        }
        // One more copy straight down, over the one from the loop, gives the underside more
        // weight.
        glyphs({0, -w}, o);
    }
    glyphs({0, 0}, color);
    // Counts each glyph once, whether or not it was outlined.
    stats.textGlyphs += static_cast<int>(layout.quads.size());
}

// Draws an object's image, then its label, then its children, so whatever is deeper in the tree
// lies on top. What the children inherit travels in the UiPass: the turn, the sink of a pressed
// face, and whether a panel already lies behind them. An inactive object or one awaiting removal
// hides its whole subtree.
void GlRenderer::Impl::drawCanvasTree(Engine& engine, const SceneObject& o, const Canvas& canvas,
                                      bool isRoot, const UiPass& parent) {
    if (!o.activeInHierarchy() || o.removalPending()) return;
    // An enabled nested canvas is in drawInterface()'s list and starts there with a fresh UiPass.
    // A disabled one is not in that list, so its objects are drawn here as ordinary children.
    if (!isRoot)
        if (const Canvas* nested = o.getComponent<Canvas>(); nested && nested->enabled())
            return;  // drawn in its own turn
    // Worked on as a copy, so changes reach this object's descendants but not its siblings.
    UiPass pass = parent;
    const UiRect* rect = o.getComponent<UiRect>();
    if (rect) {
        const float scale = canvas.effectiveScale();
        const Rect r = moved(rect->screenRect(), parent.shift);
        // The remainder folds whole turns away: 359.995 degrees becomes -0.005 and counts as
        // unrotated.
        if (const float z = o.localEulerAngles().z; std::fabs(std::remainder(z, 360.f)) > 0.01f) {
            pass.angle = parent.angle + z;
            pass.pivot = parent.angle != 0
                             ? skin::Turn::degrees(parent.pivot, parent.angle).apply(r.center())
                             : r.center();
        }
        // An object without a turn of its own keeps its parent's angle and pivot, so the two swing
        // as one piece.
        const UiPass* turn = pass.angle != 0 ? &pass : nullptr;
        const Image* image = o.getComponent<Image>();
        if (image && image->enabled()) {
            Color tint = image->color * image->materialColor();
            const Button* b = o.getComponent<Button>();
            // A disabled button component counts as none, and its image is drawn like any other.
            if (b && !b->enabled()) b = nullptr;
            const EventSystem* events = engine.findService<EventSystem>();
            const MenuNavigationSystem* navigation = engine.findService<MenuNavigationSystem>();
            // Buttons, pedals, the wheel: held by any pointer (a thumb on the gas, another
            // steering).
            const bool held = events && events->isPressed(&o);
            const bool pressed = b && b->interactable && held;
            bool ring = false;
            Color ringColor = skin::kChosenRing;
            if (b) {
                // Not being interactable wins over the choice look, so such a button is neither
                // muted nor ringed as chosen.
                if (!b->interactable)
                    tint = skin::disabled(tint);
                else if (b->choice == ChoiceLook::Off)
                    tint = skin::muted(tint);
                if (b->choice == ChoiceLook::On && b->interactable) ring = true;
                // The selection ring shows only while the menu is being navigated, and its colour
                // replaces that of a chosen button.
                if (events && events->selected() == &o && navigation && navigation->navigating()) {
                    ring = true;
                    ringColor = skin::kSelectedRing;
                }
            }
            // A fully transparent image draws nothing and backs nothing, but the label and
            // children below still appear.
            if (tint.a > 0) {
                std::string sprite = image->sprite;
                // The lowered copy serves only the comparisons; the texture lookup further down
                // keeps the sprite's own spelling.
                std::string lowered = sprite;
                for (char& ch : lowered)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (lowered == "knob") sprite = "circle";
                const bool plain = lowered.empty() || lowered == "uisprite" ||
                                   lowered == "background" || lowered == "rounded";
                const Vec2 screen = canvas.screenSize();
                // Whatever spans the screen's width or height (overlays, letterbox bars) stays
                // square.
                const bool fullScreen =
                    r.size().x >= screen.x * 0.98f || r.size().y >= screen.y * 0.98f;
                const float f = std::clamp(image->fillAmount, 0.f, 1.f);
                // A full image needs no clipping, so at 1 any fill method becomes None; a radial
                // fill that completes can then take the panel path.
                const FillMethod fill = f >= 1 ? FillMethod::None : image->fillMethod;
                const Vec2 lo = r.min, hi = r.max, size = r.size();
                // Nine slices cannot show a wedge, so radial fills take the other branch even when
                // the sprite is plain.
                if (plain && !fullScreen && fill != FillMethod::Radial) {
                    const GLuint panelTex = skinTexture("skin/panel");
                    const float corner = skin::kCorner * scale;
                    // A partly filled button is drawn as a flat bar, without lip, ring or gloss.
                    const bool raised = b != nullptr && fill == FillMethod::None;
                    // Both sides have to reach 40 scaled units. At a scale of 1.5 that is 60
                    // pixels, so a 100 by 50 panel gets no shadow unless it is a raised button.
                    const bool bigEnough = size.x >= 40 * scale && size.y >= 40 * scale;
                    // An opaque face (and lip) hides the middle of what lies under it: the
                    // shadow's middle sits inside the face by more than the shadow's offset,
                    // the lip's and the ring's inside the face by more than the lip.
                    const bool opaqueFace = fill == FillMethod::None && tint.a >= 0.999f;
                    if (fill == FillMethod::None && tint.a >= 0.5f && (raised || bigEnough)) {
                        batch.state(skinTexture("skin/shadow"), SpriteMode::Texture);
                        Color sh = skin::kShadow;
                        sh.a *= tint.a;
                        // A raised button reaches down by its lip, and the shadow has to surround
                        // that as well.
                        const Rect base = raised ? Rect{{lo.x, lo.y - skin::kLip * scale}, hi} : r;
                        const float spread = skin::kShadowSpread * scale;
                        nineSlice(batch,
                                  moved(grow(base, spread), {0, -skin::kShadowOffset * scale}),
                                  corner + spread * 1.5f, skin::textureCorner("skin/shadow"), sh,
                                  turn, opaqueFace);
                    }
                    batch.state(panelTex, SpriteMode::Texture);
                    const float tc = skin::textureCorner("skin/panel");
                    Rect face = r;
                    // The rect itself is shortened before slicing, so a partial bar keeps its
                    // rounded ends: 200 pixels at 0.25 give a face 50 wide.
                    if (fill == FillMethod::Horizontal) face.max.x = lo.x + size.x * f;
                    if (fill == FillMethod::Vertical) face.max.y = lo.y + size.y * f;
                    if (raised) {
                        const float lip = skin::kLip * scale;
                        // Drawn before the lip and the face, which cover all but the rim that
                        // sticks out. It surrounds the lip as well as the face.
                        if (ring)
                            nineSlice(batch, grow({{lo.x, lo.y - lip}, hi}, skin::kRing * scale),
                                      corner + skin::kRing * scale, tc, ringColor, turn,
                                      opaqueFace);
                        if (pressed) {
                            // The face sinks by 70% of the lip while the lip stays put: of a 10
                            // pixel lip, 3 remain visible. pass.shift takes the children down by
                            // the same distance.
                            face = moved(face, {0, -lip * 0.7f});
                            pass.shift = parent.shift + Vec2(0, -lip * 0.7f);
                            nineSlice(batch, moved(r, {0, -lip}), corner, tc,
                                      skin::darker(tint, 0.55f), turn, opaqueFace);
                        } else {
                            nineSlice(batch, moved(r, {0, -lip}), corner, tc,
                                      skin::darker(tint, 0.6f), turn, opaqueFace);
                        }
                        nineSlice(batch, face, corner, tc,
                                  pressed ? skin::darker(tint, 0.85f) : tint, turn);
                        // A soft highlight along the top edge catches the light.
                        Rect gloss = face;
                        // The highlight takes 22% of the face's height, up to 14 scaled units. At
                        // scale 1 a face 50 high gets 11, and one 100 high gets 14 instead of 22.
                        gloss.min.y = face.max.y - std::min(face.size().y * 0.22f, 14 * scale);
                        gloss.min.x += 2 * scale;
                        gloss.max.x -= 2 * scale;
                        gloss.max.y -= 2 * scale;
                        nineSlice(batch, gloss, corner * 0.5f, tc, Color(1, 1, 1, 0.12f * tint.a),
                                  turn);
                    } else if (face.size().x > 0.5f && face.size().y > 0.5f) {
                        if (held) {  // a pedal sinks and darkens while held
                            face = moved(face, {0, -3 * scale});
                            pass.shift = parent.shift + Vec2(0, -3 * scale);
                        }
                        nineSlice(batch, face, corner, tc, held ? skin::darker(tint, 0.7f) : tint,
                                  turn);
                    }
                } else {
                    if (held && b == nullptr) tint = skin::darker(tint, 0.75f);
                    // A plain name selects a skin style, not a picture, so it is not looked up as
                    // a texture.
                    const GLuint tex = texture(plain ? std::string() : sprite, false);
                    batch.state(tex, SpriteMode::Texture);
                    switch (fill) {
                        case FillMethod::None:
                            quad(batch, lo, hi, {0, 0}, {1, 1}, tint, turn);
                            break;
                        case FillMethod::Horizontal:
                            // The texture coordinates are cut along with the quad, so a fill of
                            // 0.25 shows the left quarter of the picture instead of squeezing all
                            // of it in.
                            if (f > 0)
                                quad(batch, lo, {lo.x + size.x * f, hi.y}, {0, 0}, {f, 1}, tint,
                                     turn);
                            break;
                        case FillMethod::Vertical:
                            if (f > 0)
                                quad(batch, lo, {hi.x, lo.y + size.y * f}, {0, 0}, {1, f}, tint,
                                     turn);
                            break;
                        case FillMethod::Radial: {
                            // Clockwise from twelve o'clock, clipped to the rect.
                            const Vec2 c = r.center(), half = size * 0.5f;
                            // A full circle would take 64 slices, so a quarter takes 16. At a fill
                            // of 0 the two remaining slices have no area.
                            const int steps = std::max(2, static_cast<int>(std::ceil(64 * f)));
                            // Follows a ray from the centre to the nearest side of the rect. Sine
                            // for x and cosine for y start it at the top and run it clockwise.
                            // With half sizes of 100 and 50, angle 0 gives k = 50 and a quarter
                            // turn gives 100. The 1e9 rules out sides the ray runs parallel to.
                            auto edge = [&](float a) {
                                const Vec2 d(std::sin(a), std::cos(a));
                                const float k = std::min(
                                    std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e9f,
                                    std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e9f);
                                return c + d * k;
                            };
                            // Takes the texture coordinate from the point's place in the rect, so
                            // the wedge uncovers a picture that stands still. The lower bound
                            // keeps an empty rect from dividing by zero.
                            auto vert = [&](Vec2 p) {
                                const Vec2 uv = (p - lo) / Vec2(std::max(size.x, 1e-6f),
                                                                std::max(size.y, 1e-6f));
                                return vertex(p, uv, tint, turn);
                            };
                            for (int i = 0; i < steps; ++i) {
                                // The angles divide only the filled part, so the last slice ends
                                // exactly at the fill amount.
                                const float a0 = 2 * kPi * f * i / steps,
                                            a1 = 2 * kPi * f * (i + 1) / steps;
                                batch.triangle(vert(c), vert(edge(a0)), vert(edge(a1)));
                            }
                            break;
                        }
                    }
                }
                // One per image, however many slices it took.
                ++stats.uiQuads;
                // Set before the label is drawn, so a label on its own panel already goes without
                // an outline. Descendants inherit it; a sprite picture sets it only when it spans
                // the screen.
                if (tint.a >= skin::kBackingAlpha && (plain || fullScreen)) pass.backed = true;
            }
        }
        const TextLabel* label = o.getComponent<TextLabel>();
        if (label && label->enabled() && !label->text.empty())
            drawText(label->text, label->font, label->fontSize * scale, label->color, r.min.x,
                     r.min.y, r.max.x, r.max.y, static_cast<int>(label->alignment), !pass.backed,
                     turn);
    }
    // Reached without a UiRect too: a plain grouping object passes its parent's state on
    // unchanged.
    for (const auto& child : o.children()) drawCanvasTree(engine, *child, canvas, false, pass);
}

void GlRenderer::Impl::drawAdBanners(const PixelRect& picture) {
    // No advert network in this build: a thin outline marks each shown banner's slot.
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    const float u = std::min(w, h) / 720.f;
    const float t = std::max(1.f, 2 * u);
    const Color line(1.f, 0.35f, 0.8f, 0.9f);
    for (const AdSlot& slot : adSlots()) {
        if (!AdService::isShown(slot.place)) continue;
        const Rect r = adSlotRect(slot.place, w, h);
        batch.state(whiteTexture, SpriteMode::Texture);
        // Four bars inside the slot's rect, in the order bottom, top, left, right, so the outline
        // does not reach beyond the slot.
        batch.quad(r.min, {r.max.x, r.min.y + t}, {0, 0}, {1, 1}, line);
        batch.quad({r.min.x, r.max.y - t}, r.max, {0, 0}, {1, 1}, line);
        batch.quad(r.min, {r.min.x + t, r.max.y}, {0, 0}, {1, 1}, line);
        batch.quad({r.max.x - t, r.min.y}, r.max, {0, 0}, {1, 1}, line);
        // Inset from the left and the top so the words clear the outline; the text size does not
        // go below 10 pixels on small pictures.
        drawText(slot.label, "", std::max(10.f, 16 * u), line, r.min.x + 6 * u, r.min.y, r.max.x,
                 r.max.y - 4 * u, static_cast<int>(TextAlignment::UpperLeft));
    }
}

// Collects the canvases to show, sets the GL state for flat blended drawing, and sends everything
// through one batch. Coordinates are pixels of the picture with the origin at the lower left.
// Advert outlines come after the canvases and so lie on top.
void GlRenderer::Impl::drawInterface(Engine& engine, const PixelRect& picture) {
    std::vector<Canvas*>& canvases = canvasScratch;
    // The vector is reused from call to call, so it has to be emptied first.
    canvases.clear();
    for (Canvas* c : engine.liveComponents<Canvas>())
        if (c->enabled() && !c->removalPending()) canvases.push_back(c);
    // Lower orders are drawn first and end up underneath. The stable sort keeps canvases of equal
    // order in their listed sequence, so overlapping ones do not swap between frames.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    const bool banners = adBanners && !AdService::shownBanners().empty();
    // Returns before any GL state is touched.
    if (canvases.empty() && !banners) return;

    // Everything lies at z = 0 and is layered by drawing order alone, which a depth test would
    // disturb.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque picture stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 ortho =
        glm::ortho(0.f, static_cast<float>(picture.width), 0.f, static_cast<float>(picture.height));
    batch.begin(spritePrograms, ortho, whiteTexture, /*reorder=*/true);
    for (Canvas* c : canvases) drawCanvasTree(engine, c->object(), *c, true, UiPass{});
    if (banners) drawAdBanners(picture);
    // Has to come before blending is switched off, or the geometry still queued would be drawn
    // without it.
    batch.flush();
    // Depth test and culling remain off, so a later pass that relies on them has to enable them
    // itself.
    glDisable(GL_BLEND);
}

}  // namespace engine
