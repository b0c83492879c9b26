// The renderer's set-up and the GL resources it keeps: meshes, textures, font atlases.
#include <algorithm>

#include "platform/core/heap_release.h"
#include "platform/core/log.h"
#include "platform/gl/gl_internal.h"
#include "platform/gl/procedural_textures.h"
#include "platform/render/texture_library.h"

namespace engine {

using namespace gldetail;

namespace gldetail {

void meshVertexData(const Mesh& mesh, std::vector<float>& data, std::vector<uint32_t>& indices,
                    std::vector<GpuMesh::Part>& parts) {
    const size_t n = mesh.positions.size();
    // Normals missing or out of step with the positions: make smooth ones from the faces.
    std::vector<Vec3> normals = mesh.normals;
    if (normals.size() != n) {
        Mesh copy;
        copy.positions = mesh.positions;
        copy.indices = mesh.indices;
        copy.recalculateNormals();
        normals = copy.normals;
        normals.resize(n, Vec3(0, 1, 0));
    }
    data.clear();
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh.positions[i];
        const Vec3& nn = normals[i];
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
        const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    // Indices past the vertex list would read out of bounds: drop those triangles, keeping
    // each submesh's run in step.
    indices.clear();
    indices.reserve(mesh.indices.size());
    parts.clear();
    auto addRun = [&](size_t first, size_t count) {
        const GLsizei start = static_cast<GLsizei>(indices.size());
        const size_t end = std::min(mesh.indices.size(), first + count);
        for (size_t i = first; i + 2 < end; i += 3)
            if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
                indices.insert(indices.end(), {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
        parts.push_back({start, static_cast<GLsizei>(indices.size()) - start});
    };
    if (mesh.submeshes.empty()) addRun(0, mesh.indices.size());
    for (const Mesh::SubMesh& sm : mesh.submeshes) addRun(sm.first, sm.count);
}

}  // namespace gldetail

bool GlRenderer::Impl::init() {
    if (!skyProgram.build("sky", kSkyVertex, kSkyFragment, error)) return false;
    for (int textured = 0; textured < 2; ++textured) {
        const std::string fragment =
            "#version 330 core\n#define MESH_TEXTURED " + std::to_string(textured) + "\n" + kMeshFragment;
        if (!meshPrograms[textured].build("mesh", kMeshVertex, fragment.c_str(), error)) return false;
    }
    for (int mode = 0; mode < kSpriteModes; ++mode) {
        const std::string fragment =
            "#version 330 core\n#define SPRITE_MODE " + std::to_string(mode) + "\n" + kSpriteFragment;
        if (!spritePrograms[mode].build("sprite", kSpriteVertex, fragment.c_str(), error)) return false;
        spritePrograms[mode].use();
        glUniform1i(spritePrograms[mode].loc("uTex"), 0);
    }
    batch.init();
    glGenVertexArrays(1, &emptyVao);
    // The sky's screen grid: 32 x 18 cells over the whole picture, in device coordinates.
    {
        const int nx = 32, ny = 18;
        std::vector<float> pts;
        std::vector<uint32_t> idx;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) pts.insert(pts.end(), {-1.f + 2.f * i / nx, -1.f + 2.f * j / ny});
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const uint32_t a = static_cast<uint32_t>(j * (nx + 1) + i), b = a + 1, c = a + nx + 1, d = c + 1;
                idx.insert(idx.end(), {a, b, d, a, d, c});
            }
        glGenVertexArrays(1, &skyGrid.vao);
        glGenBuffers(1, &skyGrid.vbo);
        glGenBuffers(1, &skyGrid.ibo);
        glBindVertexArray(skyGrid.vao);
        glBindBuffer(GL_ARRAY_BUFFER, skyGrid.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pts.size() * sizeof(float)), pts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyGrid.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindVertexArray(0);
        skyGrid.indexCount = static_cast<GLsizei>(idx.size());
    }
    glGenBuffers(1, &instanceBuffer);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    uploadTexture(whiteTexture, 1, 1, white);
    return true;
}

GlRenderer::Impl::~Impl() {
    dropStatics();
    for (auto& [m, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [n, t] : textures)
        if (t) glDeleteTextures(1, &t);
    for (auto& [a, t] : fontTextures) glDeleteTextures(1, &t);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (skyGrid.vao) {
        glDeleteVertexArrays(1, &skyGrid.vao);
        glDeleteBuffers(1, &skyGrid.vbo);
        glDeleteBuffers(1, &skyGrid.ibo);
    }
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    if (sceneTarget.fbo) {
        glDeleteFramebuffers(1, &sceneTarget.fbo);
        glDeleteRenderbuffers(1, &sceneTarget.color);
        glDeleteRenderbuffers(1, &sceneTarget.depth);
    }
}

GpuMesh* GlRenderer::Impl::upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) return nullptr;
    GpuMesh& g = meshes[mesh.get()];
    const bool sameOwner = !g.owner.expired() && g.owner.lock() == mesh;
    g.lastFrame = frame;
    if (sameOwner && g.version == mesh->version() && g.vertexCount == mesh->positions.size() &&
        g.sourceIndices == mesh->indices.size())
        return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    std::vector<float> data;
    std::vector<uint32_t> indices;
    meshVertexData(*mesh, data, indices, g.parts);
    const size_t n = mesh->positions.size();
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 sameOwner ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    // The per-instance attributes: pointed into this frame's instance buffer per draw.
    for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + kInstanceAttributes; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    stats.bufferUploads += 2;
    g.owner = mesh;
    g.version = mesh->version();
    g.vertexCount = n;
    g.sourceIndices = mesh->indices.size();
    g.indexCount = static_cast<GLsizei>(indices.size());
    const Bounds b = mesh->bounds();
    g.center = b.center;
    g.radius = glm::length(b.extents);
    return &g;
}

void GlRenderer::Impl::dropUnusedMeshes() {
    // Meshes gone from the scene (a scene switch, removed copies) free their buffers.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired() || frame - it->second.lastFrame > 120) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    // Pictures of models no longer loaded.
    for (auto it = modelTextures.begin(); it != modelTextures.end();) {
        if (TextureLibrary::current().find(*it)) {
            ++it;
            continue;
        }
        if (auto t = textures.find(*it); t != textures.end()) {
            if (t->second) glDeleteTextures(1, &t->second);
            textures.erase(t);
        }
        it = modelTextures.erase(it);
    }
}

GLuint GlRenderer::Impl::texture(std::string_view name, bool warnIfUnknown) {
    if (name.empty()) return whiteTexture;
    auto it = textures.find(name);
    if (it == textures.end()) {
        GLuint id = 0;
        const TexturePtr fromModel = TextureLibrary::current().find(name);
        const TexturePixels px = fromModel ? TexturePixels{} : proceduralTexture(name);
        if (fromModel) {
            glGenTextures(1, &id);
            uploadTexture(id, fromModel->width, fromModel->height, fromModel->rgba.data());
            ++stats.bufferUploads;
            modelTextures.insert(std::string(name));
        } else if (px.empty()) {
            if (warnIfUnknown)
                log::warning("renderer: no texture named '" + std::string(name) + "'; drawn in plain colour");
        } else {
            glGenTextures(1, &id);
            uploadTexture(id, px.size, px.size, px.rgba.data());
            ++stats.bufferUploads;
        }
        it = textures.emplace(std::string(name), id).first;
    }
    return it->second ? it->second : whiteTexture;
}


GLuint GlRenderer::Impl::fontTexture(const FontAtlas& atlas) {
    auto it = fontTextures.find(&atlas);
    if (it != fontTextures.end()) return it->second;
    // The coverage alone, one byte a texel (drawn as SpriteMode::Coverage). Glyphs are drawn
    // at the atlas's own size, so mipmaps would never be read. The bitmap's CPU copy goes.
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.coverage().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ++stats.bufferUploads;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    fonts.releaseCoverage(atlas);
    fontTextures.emplace(&atlas, id);
    return id;
}

void GlRenderer::Impl::dropUnusedFonts() {
    // Text sizes that only the scenes before this one drew: gone once this one has run two
    // seconds without them (this scene's own sizes stay while it lasts). By then the old
    // scene's meshes have gone too, so what all of it held goes back to the system.
    if (frame - sceneStartFrame < 120 || fontsDroppedFor == sceneStartFrame) return;
    fontsDroppedFor = sceneStartFrame;
    fonts.forgetUnusedSince(sceneStartFrame, [this](const FontAtlas& atlas) {
        if (auto t = fontTextures.find(&atlas); t != fontTextures.end()) {
            glDeleteTextures(1, &t->second);
            fontTextures.erase(t);
        }
    });
    releaseFreedMemory();
}

}  // namespace engine
