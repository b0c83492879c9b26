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
#include <algorithm>
#include <cstring>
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
        it.batch = found->second.batch;
        ++b.seen;
        if (it.visible && (!b.inView || it.depth < b.depth)) {
            b.depth = it.depth;
            b.inView = true;
        }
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
    std::vector<float> meshData, data;
    std::vector<uint32_t> meshIndices, indices;
    std::vector<GpuMesh::Part> parts;
    for (auto& [texture, members] : byTexture) {
        if (members.size() < 2) continue;
        // A fixed order (by mesh, then by where the part stands), not the hash map's.
        std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
            if (a->mesh != b->mesh) return a->mesh < b->mesh;
            if (a->first != b->first) return a->first < b->first;
            return std::memcmp(a->instance.model, b->instance.model, sizeof a->instance.model) < 0;
        });
        data.clear();
        indices.clear();
        const GpuMesh* last = nullptr;
        uint32_t kept = 0;
        for (Impl::Statics::Tracked* t : members) {
            const MeshPtr mesh = t->mesh->owner.lock();
            if (!mesh) continue;
            if (t->mesh != last) {
                meshVertexData(*mesh, meshData, meshIndices, parts);
                last = t->mesh;
            }
            const uint32_t base = static_cast<uint32_t>(data.size() / kBatchFloats);
            const size_t n = meshData.size() / kVertexFloats;
            const float* instance = reinterpret_cast<const float*>(&t->instance);
            for (size_t v = 0; v < n; ++v) {
                data.insert(data.end(),
                            meshData.begin() + static_cast<ptrdiff_t>(v * kVertexFloats),
                            meshData.begin() + static_cast<ptrdiff_t>((v + 1) * kVertexFloats));
                data.insert(data.end(), instance, instance + kInstanceFloats);
            }
            for (GLsizei k = 0; k < t->count; ++k)
                indices.push_back(base + meshIndices[static_cast<size_t>(t->first + k)]);
            t->batch = static_cast<int32_t>(statics.batches.size());
            ++kept;
        }
        if (kept < 2) {
            for (Impl::Statics::Tracked* t : members) t->batch = -1;
            continue;
        }
        StaticBatch b;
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
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.meshesDrawn += static_cast<int>(b.members);
    stats.triangles += b.indexCount / 3;
}

}  // namespace engine
