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

// Flattens a mesh into twelve floats a vertex (position 3, normal 3, uv 2, colour 4), a cleaned
// index list, and one part for each submesh, or a single part when there are none. The order of
// the floats must match the attribute pointers set in upload() and locations 0 to 3 in
// kMeshVertex.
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
        // The vertex loop reads normals[i] unchecked, so there must be one for each position
        // whatever recalculateNormals() left; any added here point straight up.
        normals.resize(n, Vec3(0, 1, 0));
    }
    data.clear();
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh.positions[i];
        const Vec3& nn = normals[i];
        // Missing uvs become zero and missing colours white; white leaves the material's colour as
        // it is when the shader multiplies the two.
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
        // The start is taken from the output list, not from the source, because dropped triangles
        // shift all that follows. If a first submesh of 6 indices loses one triangle, the second
        // starts at 3 although its source start is 6.
        const GLsizei start = static_cast<GLsizei>(indices.size());
        const size_t end = std::min(mesh.indices.size(), first + count);
        // Runs are cut at the end of the index list, and one or two left-over indices are ignored:
        // a count of 7 from 0 gives the triangles at 0 and 3.
        for (size_t i = first; i + 2 < end; i += 3)
            if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
                indices.insert(indices.end(),
                               {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
        // Pushed even when no triangle survived, so that a part's number stays its submesh's
        // number.
        parts.push_back({start, static_cast<GLsizei>(indices.size()) - start});
    };
    if (mesh.submeshes.empty()) addRun(0, mesh.indices.size());
    for (const Mesh::SubMesh& sm : mesh.submeshes) addRun(sm.first, sm.count);
}

}  // namespace gldetail

// Builds the programs first and stops at the first failure, with the reason in error; the buffers,
// vertex arrays and textures below are made only once all the programs exist.
bool GlRenderer::Impl::init() {
    if (!skyProgram.build("sky", kSkyVertex, kSkyFragment, error)) return false;
    // GLSL wants #version before anything else, so it is put in front here together with the
    // define; kMeshFragment itself has neither. Program 0 is the plain one, program 1 reads a
    // texture.
    for (int textured = 0; textured < 2; ++textured) {
        const std::string fragment = "#version 330 core\n#define MESH_TEXTURED " +
                                     std::to_string(textured) + "\n" + kMeshFragment;
        if (!meshPrograms[textured].build("mesh", kMeshVertex, fragment.c_str(), error))
            return false;
    }
    for (int mode = 0; mode < kSpriteModes; ++mode) {
        const std::string fragment = "#version 330 core\n#define SPRITE_MODE " +
                                     std::to_string(mode) + "\n" + kSpriteFragment;
        if (!spritePrograms[mode].build("sprite", kSpriteVertex, fragment.c_str(), error))
            return false;
        // A uniform belongs to the program in use and keeps its value, so pointing uTex at texture
        // unit 0 once is enough for every later draw.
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
        // Both loops include their end value: 33 x 19 points bound 32 x 18 cells, with i = 0 at -1
        // and i = 32 at +1.
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                pts.insert(pts.end(), {-1.f + 2.f * i / nx, -1.f + 2.f * j / ny});
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // A row holds nx + 1 points, so the point above a is 33 further on. The first cell
                // is a = 0, b = 1, c = 33, d = 34, and its triangles 0-1-34 and 0-34-33 both run
                // counter-clockwise.
                const uint32_t a = static_cast<uint32_t>(j * (nx + 1) + i), b = a + 1,
                               c = a + nx + 1, d = c + 1;
                idx.insert(idx.end(), {a, b, d, a, d, c});
            }
        glGenVertexArrays(1, &skyGrid.vao);
        glGenBuffers(1, &skyGrid.vbo);
        glGenBuffers(1, &skyGrid.ibo);
        glBindVertexArray(skyGrid.vao);
        glBindBuffer(GL_ARRAY_BUFFER, skyGrid.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pts.size() * sizeof(float)),
                     pts.data(), GL_STATIC_DRAW);
        // The vertex array remembers the index buffer bound while it is current, so this bind has
        // to come after glBindVertexArray, and the array is unbound before other code binds an
        // index buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyGrid.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindVertexArray(0);
        skyGrid.indexCount = static_cast<GLsizei>(idx.size());
    }
    glGenBuffers(1, &instanceBuffer);
    // One white texel: multiplying by it changes nothing, so texture() can hand it out wherever
    // there is no picture.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    uploadTexture(whiteTexture, 1, 1, white);
    return true;
}

GlRenderer::Impl::~Impl() {
    dropStatics();
    // Shared buffers are freed when their last mesh entry goes; sharedBuffers holds weak
    // references and keeps none alive.
    meshes.clear();
    // A zero here is the remembered answer for a name without a picture, not a texture.
    for (auto& [n, t] : textures)
        if (t) glDeleteTextures(1, &t);
    // A slot with a negative page owns its texture. The others only borrow their page's, which the
    // next loop deletes once.
    for (auto& [a, slot] : fontSlots)
        if (slot.page < 0) glDeleteTextures(1, &slot.texture);
    for (FontPage& page : fontPages)
        if (page.texture) glDeleteTextures(1, &page.texture);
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

namespace {

// FNV-1a over the uploaded vertices and triangles.
uint64_t contentHash(const std::vector<float>& data, const std::vector<uint32_t>& indices) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    // The two lengths go in first, so that the same run of bytes split differently between
    // vertices and indices hashes differently.
    const uint64_t sizes[2] = {data.size(), indices.size()};
    mix(sizes, sizeof sizes);
    mix(data.data(), data.size() * sizeof(float));
    mix(indices.data(), indices.size() * sizeof(uint32_t));
    // Zero is kept back to mean "not registered for sharing" in upload(), so a hash of zero
    // becomes 1.
    return h ? h : 1;
}

// Notes the state of the mesh that upload() compares on its next call. sourceIndices is the count
// before bad triangles were dropped and indexCount the count after; comparing the second would
// upload a mesh with dropped triangles again on each call.
void finish(GpuMesh& g, const std::shared_ptr<Mesh>& mesh, size_t indexCount) {
    g.owner = mesh;
    g.version = mesh->version();
    g.vertexCount = mesh->positions.size();
    g.sourceIndices = mesh->indices.size();
    g.indexCount = static_cast<GLsizei>(indexCount);
    const Bounds b = mesh->bounds();
    g.center = b.center;
    g.radius = glm::length(b.extents);
}

}  // namespace

namespace gldetail {

GpuBuffers::GpuBuffers() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
}

GpuBuffers::~GpuBuffers() {
    // Runs when the last GpuMesh holding these buffers lets go of them, which may be long after
    // the mesh that first filled them has gone.
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
}

}  // namespace gldetail

GpuMesh* GlRenderer::Impl::upload(const std::shared_ptr<Mesh>& mesh) {
    // Null means there is nothing to draw: no mesh, no vertices, or too few indices for one
    // triangle.
    if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) return nullptr;
    GpuMesh& g = meshes[mesh.get()];
    // Entries are keyed by address, and a new mesh can be given the address of a freed one. Only a
    // live owner that is this very mesh proves that the entry is its own.
    const bool sameOwner = !g.owner.expired() && g.owner.lock() == mesh;
    // Stamped before the early return, so that a mesh that never changes still counts as used in
    // dropUnusedMeshes().
    g.lastFrame = frame;
    if (sameOwner && g.version == mesh->version() && g.vertexCount == mesh->positions.size() &&
        g.sourceIndices == mesh->indices.size())
        return &g;
    std::vector<float> data;
    std::vector<uint32_t> indices;
    // The parts go straight into this mesh's own entry and are not hashed, so two meshes with
    // equal triangles but different submeshes can share buffers and still keep their own parts.
    meshVertexData(*mesh, data, indices, g.parts);
    // A mesh changed in place keeps (or gets) buffers of its own; a new one shares those of
    // a mesh with the same content when there is one.
    const bool changing = sameOwner;
    uint64_t content = 0;
    if (!changing) {
        content = contentHash(data, indices);
        // The entry may outlive its buffers; when lock() gives nothing, fresh buffers are made
        // below and take over the entry.
        if (auto it = sharedBuffers.find(content); it != sharedBuffers.end())
            if (std::shared_ptr<GpuBuffers> same = it->second.lock()) {
                g.buffers = std::move(same);
                g.vao = g.buffers->vao;
                finish(g, mesh, indices.size());
                return &g;
            }
    }
    // Buffers are refilled in place only when this mesh alone holds them. If three meshes share a
    // set and one changes, that one gets new buffers, and the other two go on drawing the old
    // content.
    if (!changing || !g.buffers || g.buffers.use_count() > 1)
        g.buffers = std::make_shared<GpuBuffers>();
    if (g.buffers->content) {  // its content changes: no longer one to share
        // The entry is removed only if it still leads to these buffers, since another set may be
        // registered under the same hash.
        if (auto it = sharedBuffers.find(g.buffers->content);
            it != sharedBuffers.end() && it->second.lock() == g.buffers)
            sharedBuffers.erase(it);
        g.buffers->content = 0;
    }
    if (content) {
        g.buffers->content = content;
        sharedBuffers[content] = g.buffers;
    }
    g.vao = g.buffers->vao;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.buffers->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 changing ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.buffers->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // A vertex is 48 bytes: position at 0, normal at 12, uv at 24 and colour at 32.
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(8 * sizeof(float)));
    // The per-instance attributes: pointed into this frame's instance buffer per draw.
    for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + kInstanceAttributes;
         ++a) {
        glEnableVertexAttribArray(a);
        // Divisor 1 moves the attribute on once per instance instead of once per vertex. It is
        // stored in the vertex array, so each new one needs it for the "i" inputs of kMeshVertex.
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    stats.bufferUploads += 2;
    finish(g, mesh, indices.size());
    return &g;
}

void GlRenderer::Impl::dropUnusedMeshes() {
    // Meshes gone from the scene (a scene switch, removed copies) free their buffers.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired() || frame - it->second.lastFrame > 120)
            it = meshes.erase(it);
        else
            ++it;
    }
    for (auto it = sharedBuffers.begin(); it != sharedBuffers.end();) {
        if (it->second.expired())
            it = sharedBuffers.erase(it);
        else
            ++it;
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

// Finds the texture for a name, making and caching it on first use. The library is asked before
// the procedural textures, so a model's picture wins over a procedural one of the same name.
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
                log::warning("renderer: no texture named '" + std::string(name) +
                             "'; drawn in plain colour");
        } else {
            glGenTextures(1, &id);
            uploadTexture(id, px.size, px.size, px.rgba.data());
            ++stats.bufferUploads;
        }
        // An unknown name is cached as zero, so the search and the warning are not repeated each
        // frame; the call that first meets the name decides whether it warns.
        it = textures.emplace(std::string(name), id).first;
    }
    return it->second ? it->second : whiteTexture;
}

namespace {

// With null pixels this only reserves storage, with undefined content; font pages are made that
// way and filled piece by piece.
GLuint newCoverageTexture(int width, int height, const unsigned char* pixels) {
    // The coverage alone, one byte a texel (drawn as SpriteMode::Coverage). Glyphs are drawn
    // at their atlas's own size, so mipmaps would never be read.
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows of single bytes are packed without gaps. Under the usual alignment of 4, GL would step
    // 8 bytes for a row 5 wide and skew the picture; the usual value is put back afterwards for
    // other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

// The atlases of every text size share pages, so a screen's labels in five sizes are one
// draw, not five. Each atlas sits on a page's shelf inside a one-texel border that repeats
// its edge: a glyph at the atlas's edge samples what clamping its own texture would give.
// Atlases too big for a page keep a texture of their own.
const GlRenderer::Impl::FontSlot& GlRenderer::Impl::fontTexture(const FontAtlas& atlas) {
    auto it = fontSlots.find(&atlas);
    // The slot must be remembered, because the atlas's coverage is released after the first call
    // and could not be uploaded again.
    if (it != fontSlots.end()) return it->second;
    FontSlot slot;
    const int w = atlas.width(), h = atlas.height();
    const int bw = w + 2, bh = h + 2;
    if (bw > kFontPageSize || bh > kFontPageSize || atlas.coverage().empty()) {
        // The slot's page number is not set on this path, which is how the clean-up code knows
        // that the texture belongs to the slot alone.
        slot.texture =
            newCoverageTexture(w, h, atlas.coverage().empty() ? nullptr : atlas.coverage().data());
        ++stats.bufferUploads;
    } else {
        FontPage* page = nullptr;
        for (size_t p = 0; p < fontPages.size() && !page; ++p) {
            FontPage& fp = fontPages[p];
            // A page without a texture was emptied by dropUnusedFonts(); it keeps its place in the
            // list and is refilled further down.
            if (!fp.texture) continue;
            if (fp.x + bw > kFontPageSize) {  // next shelf
                fp.y += fp.shelf;
                fp.x = 0;
                fp.shelf = 0;
            }
            // The atlas may be taller than the shelf so far, because nothing lies beyond an open
            // shelf yet; the shelf's height grows to fit below.
            if (fp.y + bh <= kFontPageSize && fp.x + bw <= kFontPageSize) {
                page = &fp;
                slot.page = static_cast<int>(p);
            }
        }
        if (!page) {
            size_t p = 0;
            while (p < fontPages.size() && fontPages[p].texture) ++p;
            // An emptied place is reused before the list grows. Pages are never removed from the
            // list, as slots refer to them by index.
            if (p == fontPages.size()) fontPages.emplace_back();
            fontPages[p] = FontPage{};
            fontPages[p].texture = newCoverageTexture(kFontPageSize, kFontPageSize, nullptr);
            // Taken only after emplace_back, which may move the pages and would leave an earlier
            // pointer dangling.
            page = &fontPages[p];
            slot.page = static_cast<int>(p);
        }
        std::vector<unsigned char> framed(static_cast<size_t>(bw) * bh);
        const unsigned char* src = atlas.coverage().data();
        for (int y = 0; y < bh; ++y) {
            // Clamping repeats the edge texels into the border: for an atlas 3 wide, the five
            // framed columns read source columns 0, 0, 1, 2, 2.
            const int sy = std::clamp(y - 1, 0, h - 1);
            for (int x = 0; x < bw; ++x)
                framed[static_cast<size_t>(y) * bw + x] =
                    src[static_cast<size_t>(sy) * w + std::clamp(x - 1, 0, w - 1)];
        }
        glBindTexture(GL_TEXTURE_2D, page->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, page->x, page->y, bw, bh, GL_RED, GL_UNSIGNED_BYTE,
                        framed.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ++stats.bufferUploads;
        slot.texture = page->texture;
        const float size = static_cast<float>(kFontPageSize);
        // The offset skips the border texel and the scale leaves it out, so uv * scale + offset
        // takes the atlas's own 0 to 1 range to its place on the page.
        slot.offset = Vec2((page->x + 1) / size, (page->y + 1) / size);
        slot.scale = Vec2(w / size, h / size);
        page->x += bw;
        page->shelf = std::max(page->shelf, bh);
        // Counts the atlases living on the page; dropUnusedFonts() counts down and frees the
        // texture at zero.
        ++page->atlases;
    }
    // The bitmap's CPU copy goes.
    fonts.releaseCoverage(atlas);
    return fontSlots.emplace(&atlas, slot).first->second;
}

void GlRenderer::Impl::dropUnusedFonts() {
    // Text sizes that only the scenes before this one drew: gone once this one has run two
    // seconds without them (this scene's own sizes stay while it lasts). By then the old
    // scene's meshes have gone too, so what all of it held goes back to the system. A page
    // goes once none of its atlases is left.
    if (frame - sceneStartFrame < 120 || fontsDroppedFor == sceneStartFrame) return;
    // Remembers which scene start has been dealt with, so the sweep runs once per scene.
    fontsDroppedFor = sceneStartFrame;
    fonts.forgetUnusedSince(sceneStartFrame, [this](const FontAtlas& atlas) {
        auto t = fontSlots.find(&atlas);
        // An atlas that never went through fontTexture() has no slot and nothing to free.
        if (t == fontSlots.end()) return;
        if (t->second.page < 0) {
            glDeleteTextures(1, &t->second.texture);
        } else if (FontPage& page = fontPages[static_cast<size_t>(t->second.page)];
                   --page.atlases == 0) {
            glDeleteTextures(1, &page.texture);
            // Reset in place rather than erased, so that the page numbers in other slots stay
            // right and fontTexture() can use the place again.
            page = FontPage{};
        }
        // The key is the atlas's address, so the slot must go with it, or a later atlas at the
        // same address would be drawn from the wrong texture.
        fontSlots.erase(t);
    });
    releaseFreedMemory();
}

}  // namespace engine
