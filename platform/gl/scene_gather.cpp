// The gather pass: one walk over the shown objects, composing world matrices down the tree,
// that collects the mesh parts in view (with their materials' looks), the particle emitters,
// the trails and the sun.
#include <algorithm>
#include <cctype>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/gl/pose_interpolation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/trail.h"

namespace engine {

using namespace gldetail;

namespace {

bool containsNoCase(std::string_view hay, std::string_view needle) {
    auto lower = [](char ch) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    };
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != hay.end();
}

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool visible(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// What the walk does with a component, by its class.
enum Kind { kOther, kBody, kMeshRenderer, kMeshHolder, kEmitter, kTrail, kLight, kCollider };

}  // namespace

// Worked out once per class (with the casts, so a derived class counts as its base).
int GlRenderer::Impl::componentKind(const Component& c) {
    const std::type_info* type = &typeid(c);
    for (const auto& [t, kind] : componentKinds)
        if (t == type) return kind;
    Component* comp = const_cast<Component*>(&c);
    int kind = kOther;
    if (dynamic_cast<RigidBody*>(comp))
        kind = kBody;
    else if (dynamic_cast<MeshRenderer*>(comp))
        kind = kMeshRenderer;
    else if (dynamic_cast<MeshHolder*>(comp))
        kind = kMeshHolder;
    else if (dynamic_cast<ParticleEmitter*>(comp))
        kind = kEmitter;
    else if (dynamic_cast<Trail*>(comp))
        kind = kTrail;
    else if (dynamic_cast<Light*>(comp))
        kind = kLight;
    else if (dynamic_cast<Collider*>(comp))
        kind = kCollider;
    componentKinds.emplace_back(type, kind);
    return kind;
}

// A material's look from its shader name, picture name and emission: worked out again only
// when one of them changes (a brake lamp's keyword, a recoloured glow, a new picture).
const MaterialLook& GlRenderer::Impl::lookFor(const Material& m) {
    LookEntry& e = looks[&m];
    if (e.stamp == m.changeStamp() && e.shader == m.shader && e.mainTexture == m.mainTexture)
        return e.look;
    e.stamp = m.changeStamp();
    e.shader = m.shader;
    e.mainTexture = m.mainTexture;
    MaterialLook& look = e.look;
    look.texture = texture(m.mainTexture);
    look.textured = look.texture != whiteTexture;
    look.lit = !containsNoCase(m.shader, "unlit");
    look.blended = containsNoCase(m.shader, "transparent") || containsNoCase(m.shader, "fade");
    const Color glow =
        m.isKeywordEnabled("_EMISSION") ? m.getColor("_EmissionColor") : Color::clear();
    look.emission = m.isKeywordEnabled("_EMISSION") ? Vec3(glow.r, glow.g, glow.b) : Vec3(0);
    return look;
}

void GlRenderer::Impl::gatherScene(Engine& engine, const Mat4& viewProj, Vec3 eye, Vec3 forward) {
    gathered.clear();
    const Frustum frustum(viewProj);
    PoseInterpolation& poses = engine.service<PoseInterpolation>();
    static const Material kDefaultMaterial = [] {
        Material m;
        m.name = "Default";
        m.color = Color(0.8f, 0.8f, 0.8f, 1);
        return m;
    }();
    // The player's graphics setting: no blob shadows, and nothing past where a nearer fog
    // hides it (fogEnd).
    const RenderSettings& look = engine.service<RenderSettings>();
    // exp(-(d k)^2) = 1/100 at d k = 2.146: the fog has hidden everything past there.
    const float density = fogDensityOf(look);
    const float fogEnd =
        look.fog && density > 0 && look.quality.fogReach < 1.f ? 2.146f / density : 0.f;
    struct Walker {
        Impl& self;
        PoseInterpolation& poses;
        const Frustum& frustum;
        Vec3 eye, forward;
        SceneGather& out;
        bool shadows;
        float fogEnd;  // 0: no limit

        // `inert`: no component here or above can move, show or hide the object by itself
        // (meshes, lights, colliders without a body); such parts may join a static batch.
        void visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentCorrection,
                   bool inert) {
            if (!o.activeInHierarchy()) return;
            const Mat4 world = parentWorld * glm::translate(Mat4(1.f), o.localPosition()) *
                               glm::mat4_cast(o.localRotation()) *
                               glm::scale(Mat4(1.f), o.localScale());
            Mat4 correction = parentCorrection;
            const MeshRenderer* renderer = nullptr;
            const MeshHolder* holder = nullptr;
            for (const auto& c : o.components()) {
                Component* comp = c.get();
                if (comp->removalPending()) continue;
                const int kind = self.componentKind(*comp);
                if (kind != kMeshRenderer && kind != kMeshHolder && kind != kLight &&
                    kind != kCollider)
                    inert = false;
                switch (kind) {
                    case kBody: {
                        auto* b = static_cast<RigidBody*>(comp);
                        if (b->interpolation != Interpolation::None) {
                            poses.track(*b);
                            correction = poses.correction(*b);
                        }
                        break;
                    }
                    case kMeshRenderer:
                        if (comp->enabled()) renderer = static_cast<MeshRenderer*>(comp);
                        break;
                    case kMeshHolder:
                        holder = static_cast<MeshHolder*>(comp);
                        break;
                    case kEmitter: {
                        auto* e = static_cast<ParticleEmitter*>(comp);
                        if (e->enabled() && e->aliveCount() > 0) out.emitters.push_back(e);
                        break;
                    }
                    case kTrail: {
                        auto* t = static_cast<Trail*>(comp);
                        if (t->enabled() && !t->points().empty()) out.trails.push_back(t);
                        break;
                    }
                    case kLight: {
                        auto* l = static_cast<Light*>(comp);
                        if (!out.sun && l->enabled() && l->type == LightType::Directional)
                            out.sun = l;
                        break;
                    }
                    default:
                        break;
                }
            }
            if (renderer && holder && holder->mesh && (shadows || holder->mesh->name != "blob"))
                add(o, *renderer, *holder, correction * world, inert);
            for (const auto& child : o.children()) visit(*child, world, correction, inert);
        }

        // Parts out of view are kept too (marked): a static batch holds them and needs to
        // know they are still there.
        void add(const SceneObject& o, const MeshRenderer& renderer, const MeshHolder& holder,
                 const Mat4& model, bool inert) {
            GpuMesh* g = self.upload(holder.mesh);
            if (!g) return;
            const Vec3 c = Vec3(model * Vec4(g->center, 1));
            const float s = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                      glm::length(Vec3(model[2]))});
            const bool visible = frustum.visible(c, g->radius * s) &&
                                 (fogEnd <= 0 || glm::length(c - eye) - g->radius * s <= fogEnd);
            if (!visible) ++self.stats.meshesCulled;
            // Submesh i takes the renderer's material i, else the mesh's own (a model's), else
            // the renderer's last: a renderer recolours the parts it names and leaves a
            // model's other parts as they were made.
            const auto& own = renderer.materials;
            const auto& brought = holder.mesh->materials;
            for (size_t part = 0; part < g->parts.size(); ++part) {
                const Material* m = nullptr;
                if (part < own.size())
                    m = own[part].get();
                else if (part < brought.size())
                    m = brought[part].get();
                else if (!own.empty())
                    m = own.back().get();
                if (!m) m = &kDefaultMaterial;
                const MaterialLook& look = self.lookFor(*m);
                DrawItem item{g,
                              model,
                              m,
                              &look,
                              glm::dot(c - eye, forward),
                              g->parts[part].first,
                              g->parts[part].count};
                item.object = &o;
                item.part = static_cast<uint32_t>(part);
                item.visible = visible;
                item.inert = inert;
                const bool blended = m->color.a < 0.999f || look.blended;
                if (blended) {
                    if (visible) out.transparent.push_back(item);
                } else {
                    out.opaque.push_back(item);
                }
            }
        }
    } walker{*this, poses, frustum, eye, forward, gathered, look.quality.shadows, fogEnd};
    for (const auto& root : engine.roots()) walker.visit(*root, Mat4(1.f), Mat4(1.f), true);
}

}  // namespace engine
