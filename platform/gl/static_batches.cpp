// Static batches: the parts of a level that never move (buildings, road pieces, kerbs,
// fences, props) drawn by one call per picture.
//
// Which parts are static is seen, not assumed: a part joins when nothing on its object or
// above it can move, show or hide it (only meshes, lights and colliders without a body), it
// was there from the scene's first frame and it stood still, unchanged, through the scene's
// first second. The batches are built then, once per scene. Every frame each member is
// checked against what was merged (its matrices, mesh, material values); a member changed,
// hidden or gone gives its batch up for the rest of the scene and its members are drawn on
// their own again, so what the batch draws is always what the parts would draw. A member's
// vertices carry its instance values, so the mesh programs do the same sums for it as for
// an instance: the pixels are the same, only the order of coplanar faces may change.
//
// A batch is laid out along its longest side, so the members a camera can see are one run of
// its indices; a frame draws that run alone, still in one call. Members as wide as a good
// part of the level (hills, ground) are in view from almost anywhere: their indices are kept
// at both ends, and the run reaches out to the nearer copy.
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "platform/core/engine.h"
#include "platform/gl/gl_internal.h"
#include "platform/render/mesh.h"

namespace engine {

using namespace gldetail;

namespace {

// Frames a scene's parts must stand still before they are merged.
constexpr uint64_t kSettleFrames = 60;

constexpr size_t kVertexFloats = 12;  // position, normal, uv, colour (meshVertexData)
constexpr size_t kInstanceFloats = sizeof(Instance) / sizeof(float);
constexpr size_t kBatchFloats = kVertexFloats + kInstanceFloats;

bool sameInstance(const Instance& a, const Instance& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// How far a member's mesh reaches from its centre in the world.
float radiusOf(const GpuMesh& mesh, const Instance& instance) {
    const float* m = instance.model;
    float scale = 0;
    for (int col = 0; col < 3; ++col)
        scale = std::max(scale, glm::length(Vec3(m[col * 4], m[col * 4 + 1], m[col * 4 + 2])));
    return mesh.radius * scale;
}

// Where a member's mesh stands in the world.
Vec3 centreOf(const GpuMesh& mesh, const Instance& instance) {
    const Vec3 c = mesh.center;
    const float* m = instance.model;
    return {m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12],
            m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13],
            m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14]};
}

}  // namespace

void GlRenderer::Impl::dropStatics() {
    for (StaticBatch& b : statics.batches) {
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
        if (b.vbo) glDeleteBuffers(1, &b.vbo);
        if (b.ibo) glDeleteBuffers(1, &b.ibo);
        b.vao = b.vbo = b.ibo = 0;
    }
    statics.batches.clear();
    statics.parts.clear();
    statics.built = false;
}

void GlRenderer::Impl::trackStatics(Engine& engine) {
    // A new scene, or another engine's (tests and benchmarks make several).
    const auto engineFrame = engine.time().frameCount;
    if (engine.sceneLoads() != statics.sceneLoads || &engine != statics.engine ||
        engineFrame < statics.engineFrame) {
        dropStatics();
        statics.sceneLoads = engine.sceneLoads();
        statics.engine = &engine;
        statics.startFrame = frame;
    }
    statics.engineFrame = engineFrame;
    for (StaticBatch& b : statics.batches) {
        b.seen = 0;
        b.inView = false;
        b.drawFirst = b.firstMember = ~uint32_t(0);
        b.drawEnd = b.lastMember = 0;
        b.wideInView = false;
    }
    std::vector<DrawItem>& opaque = gathered.opaque;
    for (size_t i = 0; i < opaque.size(); ++i) {
        DrawItem& it = opaque[i];
        if (!it.inert) continue;
        const Instance& in = opaqueInstances[i];
        auto found = statics.parts.find(PartKey{it.object, it.part});
        auto same = [&](const Impl::Statics::Tracked& t) {
            return t.mesh == it.mesh && t.version == it.mesh->version && t.first == it.first &&
                   t.count == it.count && t.texture == it.look->texture &&
                   sameInstance(t.instance, in);
        };
        if (!statics.built) {
            if (found == statics.parts.end()) {
                statics.parts.emplace(
                    PartKey{it.object, it.part},
                    Impl::Statics::Tracked{it.mesh, it.mesh->version, it.first, it.count,
                                           it.look->texture, in, frame, frame});
            } else {
                found->second.changed = found->second.changed || !same(found->second);
                found->second.lastSeen = frame;
            }
            continue;
        }
        if (found == statics.parts.end() || found->second.batch < 0) continue;
        StaticBatch& b = statics.batches[static_cast<size_t>(found->second.batch)];
        if (!b.intact) continue;
        if (!same(found->second)) {
            b.intact = false;
            continue;
        }
        const Impl::Statics::Tracked& t = found->second;
        it.batch = t.batch;
        ++b.seen;
        if (!it.visible) continue;
        if (!b.inView || it.depth < b.depth) {
            b.depth = it.depth;
            b.inView = true;
        }
        if (t.wide) {
            b.wideInView = true;
            continue;
        }
        b.drawFirst = std::min(b.drawFirst, t.indexFirst);
        b.drawEnd = std::max(b.drawEnd, t.indexEnd);
        b.firstMember = std::min(b.firstMember, t.place);
        b.lastMember = std::max(b.lastMember, t.place);
    }
    if (statics.built) {
        for (StaticBatch& b : statics.batches)
            if (b.intact && b.seen != b.members) b.intact = false;
        return;
    }
    if (frame - statics.startFrame >= kSettleFrames) buildStatics();
}

void GlRenderer::Impl::buildStatics() {
    statics.built = true;
    // The members by picture, in the order the parts were gathered this frame.
    std::map<GLuint, std::vector<Impl::Statics::Tracked*>> byTexture;
    for (auto& [key, t] : statics.parts)
        if (!t.changed && t.firstSeen == statics.startFrame && t.lastSeen == frame)
            byTexture[t.texture].push_back(&t);
    std::vector<float> data;
    std::vector<uint32_t> indices, wideIndices;
    std::vector<GpuMesh::Part> parts;
    // Each mesh's vertices and indices, made once: members of a mesh no longer come together.
    std::map<const GpuMesh*, std::pair<std::vector<float>, std::vector<uint32_t>>> meshes;
    for (auto& [texture, members] : byTexture) {
        if (members.size() < 2) continue;
        // Members laid out along the longest side of the box round their centres, so the
        // members in view are one short run; ties in a fixed order (by mesh, then by where
        // the part stands), not the hash map's.
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (Impl::Statics::Tracked* t : members) {
            const Vec3 c = centreOf(*t->mesh, t->instance);
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        const Vec3 size = hi - lo;
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        std::vector<std::pair<float, Impl::Statics::Tracked*>> laid;
        laid.reserve(members.size());
        for (Impl::Statics::Tracked* t : members)
            laid.emplace_back(centreOf(*t->mesh, t->instance)[axis], t);
        std::sort(laid.begin(), laid.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            const auto* x = a.second;
            const auto* y = b.second;
            if (x->mesh != y->mesh) return x->mesh < y->mesh;
            if (x->first != y->first) return x->first < y->first;
            return std::memcmp(x->instance.model, y->instance.model, sizeof x->instance.model) < 0;
        });
        for (size_t i = 0; i < laid.size(); ++i) members[i] = laid[i].second;
        // Members as wide as a good part of the batch (hills, ground) are in view from
        // almost anywhere, so they would stretch the run to the batch's ends. Their indices
        // go at both ends instead, and a frame draws the run that reaches the nearer copy.
        const float wideAt = size[axis] / 8;
        data.clear();
        indices.clear();
        wideIndices.clear();
        uint32_t wide = 0;
        uint32_t kept = 0;
        for (Impl::Statics::Tracked* t : members) {
            const MeshPtr mesh = t->mesh->owner.lock();
            if (!mesh) continue;
            auto [cached, added] = meshes.try_emplace(t->mesh);
            if (added) meshVertexData(*mesh, cached->second.first, cached->second.second, parts);
            const std::vector<float>& meshData = cached->second.first;
            const std::vector<uint32_t>& meshIndices = cached->second.second;
            const uint32_t base = static_cast<uint32_t>(data.size() / kBatchFloats);
            const size_t n = meshData.size() / kVertexFloats;
            const float* instance = reinterpret_cast<const float*>(&t->instance);
            for (size_t v = 0; v < n; ++v) {
                data.insert(data.end(),
                            meshData.begin() + static_cast<ptrdiff_t>(v * kVertexFloats),
                            meshData.begin() + static_cast<ptrdiff_t>((v + 1) * kVertexFloats));
                data.insert(data.end(), instance, instance + kInstanceFloats);
            }
            t->wide = radiusOf(*t->mesh, t->instance) > wideAt;
            std::vector<uint32_t>& to = t->wide ? wideIndices : indices;
            t->indexFirst = static_cast<uint32_t>(to.size());
            for (GLsizei k = 0; k < t->count; ++k)
                to.push_back(base + meshIndices[static_cast<size_t>(t->first + k)]);
            t->indexEnd = static_cast<uint32_t>(to.size());
            t->batch = static_cast<int32_t>(statics.batches.size());
            t->place = t->wide ? wide : kept - wide;
            wide += t->wide ? 1 : 0;
            ++kept;
        }
        if (kept < 2) {
            for (Impl::Statics::Tracked* t : members) t->batch = -1;
            continue;
        }
        const auto wideCount = static_cast<uint32_t>(wideIndices.size());
        for (Impl::Statics::Tracked* t : members)
            if (t->batch == static_cast<int32_t>(statics.batches.size()) && !t->wide) {
                t->indexFirst += wideCount;
                t->indexEnd += wideCount;
            }
        indices.insert(indices.begin(), wideIndices.begin(), wideIndices.end());
        indices.insert(indices.end(), wideIndices.begin(), wideIndices.end());
        StaticBatch b;
        b.wideCount = wideCount;
        b.wideMembers = wide;
        b.texture = texture;
        b.textured = texture != whiteTexture;
        b.members = kept;
        b.indexCount = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        stats.bufferUploads += 2;
        const GLsizei stride = static_cast<GLsizei>(kBatchFloats * sizeof(float));
        auto at = [](size_t floats) { return reinterpret_cast<void*>(floats * sizeof(float)); };
        const GLint sizes[] = {3, 3, 2, 4};
        const size_t offsets[] = {0, 3, 6, 8};
        for (GLuint a = 0; a < 4; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, at(offsets[a]));
        }
        // The instance attributes, per vertex here, laid out as Instance is.
        const size_t in = kVertexFloats;
        const GLuint first = kFirstInstanceAttribute;
        for (GLuint a = first; a < first + kInstanceAttributes; ++a) glEnableVertexAttribArray(a);
        for (GLuint col = 0; col < 4; ++col)
            glVertexAttribPointer(first + col, 4, GL_FLOAT, GL_FALSE, stride, at(in + col * 4));
        for (GLuint col = 0; col < 3; ++col)
            glVertexAttribPointer(first + 4 + col, 3, GL_FLOAT, GL_FALSE, stride,
                                  at(in + 16 + col * 3));
        glVertexAttribPointer(first + 7, 4, GL_FLOAT, GL_FALSE, stride,
                              at(in + offsetof(Instance, color) / 4));
        glVertexAttribPointer(first + 8, 4, GL_FLOAT, GL_FALSE, stride,
                              at(in + offsetof(Instance, emission) / 4));
        glVertexAttribPointer(first + 9, 4, GL_FLOAT, GL_FALSE, stride,
                              at(in + offsetof(Instance, uvST) / 4));
        glBindVertexArray(0);
        boundVao = 0;
        statics.batches.push_back(b);
    }
    // Parts left out (alone under their picture, or changed) are drawn as before; nothing
    // joins later in this scene.
}

void GlRenderer::Impl::drawStaticBatch(const StaticBatch& b) {
    Program* program = &meshPrograms[b.textured ? 1 : 0];
    if (program != boundProgram) {
        program->use();
        boundProgram = program;
        ++stats.stateChanges;
    }
    if (b.textured && b.texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        boundTexture = b.texture;
        ++stats.stateChanges;
    }
    glBindVertexArray(b.vao);
    boundVao = b.vao;
    ++stats.stateChanges;
    // The run from the first member in view to the last, reaching out to the nearer copy of
    // the wide members when one of them is in view.
    const auto total = static_cast<uint32_t>(b.indexCount);
    const bool narrow = b.drawFirst < b.drawEnd;
    uint32_t first = b.drawFirst, end = b.drawEnd;
    uint32_t drawn = narrow ? b.lastMember - b.firstMember + 1 : 0;
    if (!narrow) {
        first = 0;
        end = b.wideCount;
    } else if (b.wideInView) {
        if (end <= total - first) {
            drawn += b.firstMember;
            first = 0;
        } else {
            drawn += b.members - b.wideMembers - 1 - b.lastMember;
            end = total;
        }
    }
    if (b.wideInView) drawn += b.wideMembers;
    const auto count = static_cast<GLsizei>(end - first);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(first) * sizeof(uint32_t)));
    ++stats.drawCalls;
    stats.meshesDrawn += static_cast<int>(drawn);
    stats.triangles += count / 3;
}

}  // namespace engine
