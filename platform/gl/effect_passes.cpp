// The effect passes: trails as flat fading ribbons, particles as camera-facing soft discs.
// Both are blended, depth-tested and not written to depth, and go through the sprite batch:
// one upload and a call per kind.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/trail.h"

namespace engine {

using namespace gldetail;

void GlRenderer::Impl::drawTrails(Engine& engine) {
    const double now = engine.time().time;
    batch.state(whiteTexture, SpriteMode::Texture);
    // A lower skid-mark budget (the player's graphics setting) draws only the newest part.
    const float share = std::clamp(engine.service<RenderSettings>().quality.skidMarks, 0.f, 1.f);
    for (const Trail* t : gathered.trails) {
        std::vector<Vec3> pts;
        std::vector<float> alpha;
        std::vector<char> joined;  // to the point before: false where a new stroke starts
        const double oldest = share < 1.f ? now - t->time * share : -1e300;
        for (const TrailPoint& p : t->points()) {
            if (p.time < oldest) continue;
            pts.push_back(p.position);
            joined.push_back(p.joined);
            const float age = static_cast<float>(now - p.time);
            alpha.push_back(t->time > 0 ? std::clamp(1.f - age / t->time, 0.f, 1.f) : 1.f);
        }
        if (pts.empty()) continue;
        if (t->emitting && t->object().activeInHierarchy()) {
            const Vec3 head = t->object().position();
            if (glm::length(head - pts.back()) > 1e-3f) {
                pts.push_back(head);
                joined.push_back(true);
                alpha.push_back(1);
            }
        }
        const float halfW = t->width * 0.5f;
        const Color c = t->color;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            if (!joined[i + 1]) continue;
            Vec3 d = pts[i + 1] - pts[i];
            d.y = 0;
            if (glm::length(d) < 1e-5f) continue;
            const Vec3 side = glm::normalize(glm::cross(Vec3(0, 1, 0), d)) * halfW;
            const Vec3 lift(0, 0.02f, 0);
            auto v = [&](Vec3 p, float a) {
                return SpriteVertex{p.x, p.y, p.z, 0.5f, 0.5f, c.r, c.g, c.b, c.a * a};
            };
            const SpriteVertex a0 = v(pts[i] - side + lift, alpha[i]),
                               a1 = v(pts[i] + side + lift, alpha[i]);
            const SpriteVertex b0 = v(pts[i + 1] - side + lift, alpha[i + 1]),
                               b1 = v(pts[i + 1] + side + lift, alpha[i + 1]);
            batch.triangle(a0, a1, b1);
            batch.triangle(a0, b1, b0);
        }
    }
}

void GlRenderer::Impl::drawParticles(const SceneView& view, float share) {
    batch.state(whiteTexture, SpriteMode::SoftDisc);
    const Vec3 right = view.right, up = view.up;
    // A lower particle budget (the player's graphics setting) draws an even share of each
    // emitter's particles.
    share = std::clamp(share, 0.f, 1.f);
    if (share <= 0) return;
    const size_t stride = share >= 1.f ? 1 : static_cast<size_t>(std::lround(1.f / share));
    for (const ParticleEmitter* e : gathered.emitters) {
        size_t index = 0;
        for (const Particle& p : e->particles()) {
            if (index++ % stride != 0) continue;
            const float life =
                p.lifetime > 0 ? std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f) : 1.f;
            const Color c(p.color.r, p.color.g, p.color.b, p.color.a * life);
            const Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            auto v = [&](Vec3 q, float uu, float vv) {
                return SpriteVertex{q.x, q.y, q.z, uu, vv, c.r, c.g, c.b, c.a};
            };
            const SpriteVertex a = v(p.position - r - u, 0, 0), b = v(p.position + r - u, 1, 0),
                               d = v(p.position + r + u, 1, 1), f = v(p.position - r + u, 0, 1);
            batch.triangle(a, b, d);
            batch.triangle(a, d, f);
        }
    }
}

}  // namespace engine
