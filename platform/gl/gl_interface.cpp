// The interface pass: canvases, their images, buttons and labels, and advert placeholders.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/gl/procedural_textures.h"
#include "platform/packages/ad_service.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace engine {

using namespace gldetail;

namespace {

constexpr float kPi = 3.14159265358979f;

// Button looks, as multipliers of the image's tint.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

// Where each advert place sits, in units of a 720-pixel short side, from the picture's corners.
struct BannerPlace {
    const char* name;
    const char* label;
};
constexpr BannerPlace kPlaces[] = {
    {"AdaptiveTop", "Ad: adaptive banner"},      {"Bottom", "Ad: banner"},
    {"TopLeft", "Ad: banner"},                   {"RectangleTop", "Ad: rectangle"},
    {"RectangleBottomLeft", "Ad: rectangle"},
};

Rect bannerRect(std::string_view place, float w, float h) {
    const float u = std::min(w, h) / 720.f;
    if (place == "AdaptiveTop") return {{0, h - 90 * u}, {w, h}};
    if (place == "Bottom") return {{w * 0.5f - 240 * u, 0}, {w * 0.5f + 240 * u, 75 * u}};
    if (place == "TopLeft") return {{0, h - 75 * u}, {480 * u, h}};
    if (place == "RectangleTop") return {{w * 0.5f - 225 * u, h - 375 * u}, {w * 0.5f + 225 * u, h}};
    return {{0, 0}, {450 * u, 375 * u}};  // RectangleBottomLeft
}

}  // namespace

void GlRenderer::Impl::drawText(std::string_view text, const std::string& font, float pixelSize, Color color,
                                float x0, float y0, float x1, float y1, int alignment) {
    if (text.empty() || color.a <= 0 || pixelSize < 1) return;
    const FontAtlas* atlas = fonts.atlas(font, pixelSize);
    if (!atlas) return;
    const TextLayout layout = atlas->layout(text, x1 - x0, y1 - y0, static_cast<TextAlignment>(alignment));
    batch.state(fontTexture(*atlas), SpriteMode::Texture);
    for (const GlyphQuad& g : layout.quads)
        batch.quad({x0 + g.x0, y0 + g.y0}, {x0 + g.x1, y0 + g.y1}, {g.u0, g.v1}, {g.u1, g.v0}, color);
    stats.textGlyphs += static_cast<int>(layout.quads.size());
}

void GlRenderer::Impl::drawCanvasTree(Engine& engine, const SceneObject& o, const Canvas& canvas, bool isRoot) {
    if (!o.activeInHierarchy() || o.removalPending()) return;
    if (!isRoot)
        if (const Canvas* nested = o.getComponent<Canvas>(); nested && nested->enabled()) return;  // drawn in its own turn
    const UiRect* rect = o.getComponent<UiRect>();
    if (rect) {
        const Rect r = rect->screenRect();
        const Image* image = o.getComponent<Image>();
        if (image && image->enabled()) {
            Color tint = image->color * image->materialColor();
            if (const Button* b = o.getComponent<Button>(); b && b->enabled()) {
                const EventSystem* events = engine.findService<EventSystem>();
                if (!b->interactable) tint = tint * kDisabledTint;
                else if (events && events->pressed() == &o) tint = tint * kPressedTint;
            }
            if (tint.a > 0) {
                std::string sprite = image->sprite;
                std::string lowered = sprite;
                for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (lowered == "knob") sprite = "circle";
                else if (lowered == "uisprite" || lowered == "background") sprite = "rounded";
                const GLuint tex = texture(sprite, false);
                batch.state(tex, SpriteMode::Texture);
                const float f = std::clamp(image->fillAmount, 0.f, 1.f);
                const Vec2 lo = r.min, hi = r.max, size = r.size();
                switch (f >= 1 ? FillMethod::None : image->fillMethod) {
                    case FillMethod::None:
                        batch.quad(lo, hi, {0, 0}, {1, 1}, tint);
                        break;
                    case FillMethod::Horizontal:
                        if (f > 0) batch.quad(lo, {lo.x + size.x * f, hi.y}, {0, 0}, {f, 1}, tint);
                        break;
                    case FillMethod::Vertical:
                        if (f > 0) batch.quad(lo, {hi.x, lo.y + size.y * f}, {0, 0}, {1, f}, tint);
                        break;
                    case FillMethod::Radial: {
                        // Clockwise from twelve o'clock, clipped to the rect.
                        const Vec2 c = r.center(), half = size * 0.5f;
                        const int steps = std::max(2, static_cast<int>(std::ceil(64 * f)));
                        auto edge = [&](float a) {
                            const Vec2 d(std::sin(a), std::cos(a));
                            const float k = std::min(std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e9f,
                                                     std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e9f);
                            return c + d * k;
                        };
                        auto vert = [&](Vec2 p) {
                            const Vec2 uv = (p - lo) / Vec2(std::max(size.x, 1e-6f), std::max(size.y, 1e-6f));
                            return SpriteVertex{p.x, p.y, 0, uv.x, uv.y, tint.r, tint.g, tint.b, tint.a};
                        };
                        for (int i = 0; i < steps; ++i) {
                            const float a0 = 2 * kPi * f * i / steps, a1 = 2 * kPi * f * (i + 1) / steps;
                            batch.triangle(vert(c), vert(edge(a0)), vert(edge(a1)));
                        }
                        break;
                    }
                }
                ++stats.uiQuads;
            }
        }
        const TextLabel* label = o.getComponent<TextLabel>();
        if (label && label->enabled() && !label->text.empty())
            drawText(label->text, label->font, label->fontSize * canvas.effectiveScale(), label->color, r.min.x,
                     r.min.y, r.max.x, r.max.y, static_cast<int>(label->alignment));
    }
    for (const auto& child : o.children()) drawCanvasTree(engine, *child, canvas, false);
}

void GlRenderer::Impl::drawAdBanners(const PixelRect& picture) {
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    for (const BannerPlace& place : kPlaces) {
        if (!AdService::isShown(place.name)) continue;
        const Rect r = bannerRect(place.name, w, h);
        const float u = std::min(w, h) / 720.f;
        batch.state(whiteTexture, SpriteMode::Texture);
        batch.quad(r.min, r.max, {0, 0}, {1, 1}, Color(0.93f, 0.93f, 0.9f, 0.95f));
        const float b = std::max(1.f, 3 * u);
        batch.quad({r.min.x + b, r.min.y + b}, {r.max.x - b, r.max.y - b}, {0, 0}, {1, 1},
                   Color(0.2f, 0.22f, 0.26f, 0.95f));
        drawText(place.label, "", std::max(10.f, 24 * u), Color(0.93f, 0.93f, 0.9f, 1), r.min.x, r.min.y, r.max.x,
                 r.max.y, static_cast<int>(TextAlignment::MiddleCenter));
    }
}

void GlRenderer::Impl::drawInterface(Engine& engine, const PixelRect& picture) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.findComponents<Canvas>())
        if (c->enabled() && !c->removalPending()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    const bool banners = adBanners && !AdService::shownBanners().empty();
    if (canvases.empty() && !banners) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 ortho = glm::ortho(0.f, static_cast<float>(picture.width), 0.f, static_cast<float>(picture.height));
    batch.begin(&spriteProgram, ortho);
    for (Canvas* c : canvases) drawCanvasTree(engine, c->object(), *c, true);
    if (banners) drawAdBanners(picture);
    batch.flush();
    glDisable(GL_BLEND);
}

}  // namespace engine
