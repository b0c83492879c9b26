#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/heap_release.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/gl/pose_interpolation.h"
#include "platform/gl/procedural_textures.h"
#include "platform/packages/ad_service.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/texture_library.h"
#include "platform/render/trail.h"

namespace engine {

using namespace gldetail;

namespace {

// Lighting and fog are worked out per vertex: the faces are flat or gently curved, and a
// software rasteriser pays for every instruction per pixel.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUvST;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec4 uFog;
out vec2 vUv;
out vec3 vLight;
out vec4 vTint;
out float vFog;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    // Hemisphere ambient: faces turned up take the sky's light, faces turned down the ground's.
    vec3 ambient = mix(uAmbientGround, uAmbient, n.y * 0.5 + 0.5);
    vLight = uLit == 1 ? ambient + uLightColor * max(dot(n, -uLightDir), 0.0) : vec3(1.0);
    vTint = aColor;
    float f = uFog.w * length(w.xyz - uCameraPos);
    vFog = uFog.w > 0.0 ? exp(-f * f) : 1.0;
    vUv = aUv * uUvST.xy + uUvST.zw;
    gl_Position = uViewProj * w;
}
)";

// MESH_TEXTURED is defined per program: materials without a picture skip the texture read,
// the dearest part of a pixel on a software rasteriser.
const char* kMeshFragment = R"(
in vec2 vUv;
in vec3 vLight;
in vec4 vTint;
in float vFog;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform vec4 uFog;
out vec4 fragColor;
void main() {
#if MESH_TEXTURED
    vec4 albedo = texture(uTex, vUv) * uColor * vTint;
#else
    vec4 albedo = uColor * vTint;
#endif
    vec3 c = albedo.rgb * vLight + uEmission;
    fragColor = vec4(mix(uFog.rgb, c, vFog), albedo.a);
}
)";

// The sky is drawn after the opaque meshes at the far plane, so only the pixels they left
// uncovered are filled. Its gradient is worked out at the points of a screen grid and
// blended between them: a software rasteriser pays per pixel for anything more.
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec3 vColor;
void main() {
    vec4 far = uInvViewProj * vec4(aNdc, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(aNdc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float y = dir.y;
    vColor = y > 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uGround, min(1.0, -y * 3.0));
    gl_Position = vec4(aNdc, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// The sprite programs' fragment shader: SPRITE_MODE is the SpriteMode, defined per program.
// No discard: a fully transparent blended pixel changes nothing, and a discard keeps the
// rasteriser from its cheaper paths.
const char* kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if SPRITE_MODE == 0
    c *= texture(uTex, vUv);
#elif SPRITE_MODE == 1
    c.a *= texture(uTex, vUv).r;
#elif SPRITE_MODE == 2
    vec2 d = vUv * 2.0 - 1.0;
    c.a *= clamp(1.0 - dot(d, d), 0.0, 1.0);
#endif
    fragColor = c;
}
)";

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

bool containsNoCase(std::string_view hay, std::string_view needle) {
    auto lower = [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); };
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

struct DrawItem {
    GpuMesh* mesh;
    Mat4 model;
    const Material* material;
    float depth;
    GLsizei first = 0, count = 0;  // the run of indices drawn
};

}  // namespace

// --- GL helpers -----------------------------------------------------------------------------

namespace gldetail {

namespace {
GLuint compile(GLenum kind, const char* src, std::string& log) {
    GLuint s = glCreateShader(kind);
    const std::string text = shaderSource(src);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint okay = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okay);
    if (!okay) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

bool Program::build(const char* name, const char* vertex, const char* fragment, std::string& error) {
    std::string why;
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, why);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        error = std::string("renderer: the ") + name + " shader does not compile: " + why;
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint okay = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &okay);
    if (!okay) {
        char buf[2048];
        glGetProgramInfoLog(id_, sizeof buf, nullptr, buf);
        error = std::string("renderer: the ") + name + " shader does not link: " + buf;
        return false;
    }
    return true;
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

GLint Program::loc(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const GLint l = glGetUniformLocation(id_, name);
    locations_.emplace(name, l);
    return l;
}

void SpriteBatch::init() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(SpriteVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
}

SpriteBatch::~SpriteBatch() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void SpriteBatch::begin(Program* programs, const Mat4& mvp, GLuint plainTexture) {
    flush();
    programs_ = programs;
    bound_ = nullptr;
    mvp_ = mvp;
    mvpSet_ = 0;
    plain_ = plainTexture;
    texture_ = 0;
}

void SpriteBatch::state(GLuint texture, SpriteMode mode) {
    if (mode == SpriteMode::Texture && texture == plain_) mode = SpriteMode::Flat;
    if (mode == SpriteMode::Flat) texture = texture_;  // any texture will do: none is read
    if (texture == texture_ && mode == mode_) return;
    closeRun();
    texture_ = texture;
    mode_ = mode;
}

void SpriteBatch::closeRun() {
    const size_t first = runs_.empty() ? 0 : runs_.back().first + runs_.back().count;
    if (verts_.size() > first) runs_.push_back({first, verts_.size() - first, texture_, mode_});
}

void SpriteBatch::quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
    const SpriteVertex a{p0.x, p0.y, 0, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
    const SpriteVertex b{p1.x, p0.y, 0, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
    const SpriteVertex d{p1.x, p1.y, 0, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
    const SpriteVertex e{p0.x, p1.y, 0, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
    verts_.insert(verts_.end(), {a, b, d, a, d, e});
}

void SpriteBatch::triangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c) {
    verts_.insert(verts_.end(), {a, b, c});
}

void SpriteBatch::flush() {
    closeRun();
    if (verts_.empty() || !programs_) {
        verts_.clear();
        runs_.clear();
        return;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A fresh store for every upload: rewriting one the last draws still read would make a
    // browser's GL wait for them or copy it.
    const size_t bytes = verts_.size() * sizeof(SpriteVertex);
    capacity_ = std::max(bytes, capacity_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
    GLuint boundTexture = 0;
    for (const Run& run : runs_) {
        const int mode = static_cast<int>(run.mode);
        Program* program = &programs_[mode];
        if (program != bound_) {
            program->use();
            bound_ = program;
        }
        if (!(mvpSet_ & (1u << mode))) {
            glUniformMatrix4fv(program->loc("uMvp"), 1, GL_FALSE, glm::value_ptr(mvp_));
            mvpSet_ |= 1u << mode;
        }
        if (run.mode != SpriteMode::Flat && run.mode != SpriteMode::SoftDisc && run.texture != boundTexture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, run.texture);
            boundTexture = run.texture;
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++drawCalls;
    }
    verts_.clear();
    runs_.clear();
}

}  // namespace gldetail

// --- Set-up and resources -------------------------------------------------------------------

namespace gldetail {
// Every texture gets the same format and sampling: the software rasteriser builds a shader
// variant for each combination it meets, which makes the first frame slow.
void uploadTexture(GLuint id, int w, int h, const uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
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
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    uploadTexture(whiteTexture, 1, 1, white);
    return true;
}

GlRenderer::Impl::~Impl() {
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
    const size_t n = mesh->positions.size();
    // Normals missing or out of step with the positions: make smooth ones from the faces.
    std::vector<Vec3> normals = mesh->normals;
    if (normals.size() != n) {
        Mesh copy;
        copy.positions = mesh->positions;
        copy.indices = mesh->indices;
        copy.recalculateNormals();
        normals = copy.normals;
        normals.resize(n, Vec3(0, 1, 0));
    }
    std::vector<float> data;
    data.reserve(n * 12);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh->positions[i];
        const Vec3& nn = normals[i];
        const Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
        const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    // Indices past the vertex list would read out of bounds: drop those triangles, keeping
    // each submesh's run in step.
    std::vector<uint32_t> indices;
    indices.reserve(mesh->indices.size());
    g.parts.clear();
    auto addRun = [&](size_t first, size_t count) {
        const GLsizei start = static_cast<GLsizei>(indices.size());
        const size_t end = std::min(mesh->indices.size(), first + count);
        for (size_t i = first; i + 2 < end; i += 3)
            if (mesh->indices[i] < n && mesh->indices[i + 1] < n && mesh->indices[i + 2] < n)
                indices.insert(indices.end(), {mesh->indices[i], mesh->indices[i + 1], mesh->indices[i + 2]});
        g.parts.push_back({start, static_cast<GLsizei>(indices.size()) - start});
    };
    if (mesh->submeshes.empty()) addRun(0, mesh->indices.size());
    for (const Mesh::SubMesh& sm : mesh->submeshes) addRun(sm.first, sm.count);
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
    glBindVertexArray(0);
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
        if (TextureLibrary::global().find(*it)) {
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
        const TexturePtr fromModel = TextureLibrary::global().find(name);
        const TexturePixels px = fromModel ? TexturePixels{} : proceduralTexture(name);
        if (fromModel) {
            glGenTextures(1, &id);
            uploadTexture(id, fromModel->width, fromModel->height, fromModel->rgba.data());
            modelTextures.insert(std::string(name));
        } else if (px.empty()) {
            if (warnIfUnknown)
                log::warning("renderer: no texture named '" + std::string(name) + "'; drawn in plain colour");
        } else {
            glGenTextures(1, &id);
            uploadTexture(id, px.size, px.size, px.rgba.data());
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

// --- The scene ------------------------------------------------------------------------------

void GlRenderer::Impl::drawScene(Engine& engine, const PixelRect& picture) {
    Camera* camera = Camera::active(engine);
    if (!camera) return;
    const float aspect = static_cast<float>(picture.width) / std::max(1, picture.height);
    const Mat4 view = camera->view();
    const Mat4 proj = camera->projection(aspect);
    const Mat4 viewProj = proj * view;
    const Vec3 eye = camera->object().position();
    const Vec3 camForward = camera->object().forward();
    const Frustum frustum(viewProj);
    RenderSettings& look = engine.service<RenderSettings>();
    PoseInterpolation& poses = engine.service<PoseInterpolation>();

    // The camera's colour fills the picture unless the sky will cover it.
    const Color bg = camera->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(look.skybox ? GL_DEPTH_BUFFER_BIT : (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    // Walk the shown objects once, composing world matrices down the tree.
    std::vector<DrawItem> opaque, transparent;
    std::vector<const ParticleEmitter*> emitters;
    std::vector<const Trail*> trails;
    const Light* sun = nullptr;
    static const Material kDefaultMaterial = [] {
        Material m;
        m.name = "Default";
        m.color = Color(0.8f, 0.8f, 0.8f, 1);
        return m;
    }();
    // Lower graphics settings draw the fog nearer and leave out what it has hidden: at
    // exp(-(d k)^2) = 1/100, d k = 2.146.
    const RenderSettings::Quality& quality = look.quality;
    const float fogReach = std::clamp(quality.fogReach, 0.05f, 1.f);
    const float fogDensity = look.fog ? std::max(0.f, look.fogDensity) / fogReach : 0.f;
    const float fogEnd = fogReach < 1.f && fogDensity > 0 ? 2.146f / fogDensity : 0.f;
    struct Walker {
        Impl& self;
        PoseInterpolation& poses;
        const Frustum& frustum;
        Vec3 eye, forward;
        std::vector<DrawItem>& opaque;
        std::vector<DrawItem>& transparent;
        std::vector<const ParticleEmitter*>& emitters;
        std::vector<const Trail*>& trails;
        const Light*& sun;
        const RenderSettings::Quality& quality;
        float fogEnd;  // beyond this distance the fog hides everything; 0: no limit

        static bool isBlobShadow(const Mesh& m) { return m.name == "blob"; }
        bool withinFog(const Vec3& c, float radius) const {
            return fogEnd <= 0 || glm::length(c - eye) - radius < fogEnd;
        }

        void visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentCorrection) {
            if (!o.activeInHierarchy()) return;
            const Mat4 world = parentWorld * glm::translate(Mat4(1.f), o.localPosition()) *
                               glm::mat4_cast(o.localRotation()) * glm::scale(Mat4(1.f), o.localScale());
            Mat4 correction = parentCorrection;
            const MeshRenderer* renderer = nullptr;
            const MeshHolder* holder = nullptr;
            for (const auto& c : o.components()) {
                Component* comp = c.get();
                if (comp->removalPending()) continue;
                if (auto* b = dynamic_cast<RigidBody*>(comp)) {
                    if (b->interpolation != Interpolation::None) {
                        poses.track(*b);
                        correction = poses.correction(*b);
                    }
                } else if (auto* r = dynamic_cast<MeshRenderer*>(comp)) {
                    if (r->enabled()) renderer = r;
                } else if (auto* h = dynamic_cast<MeshHolder*>(comp)) {
                    holder = h;
                } else if (auto* e = dynamic_cast<ParticleEmitter*>(comp)) {
                    if (e->enabled() && e->aliveCount() > 0) emitters.push_back(e);
                } else if (auto* t = dynamic_cast<Trail*>(comp)) {
                    if (t->enabled() && !t->points().empty()) trails.push_back(t);
                } else if (auto* l = dynamic_cast<Light*>(comp)) {
                    if (!sun && l->enabled() && l->type == LightType::Directional) sun = l;
                }
            }
            if (renderer && holder && holder->mesh && (quality.shadows || !isBlobShadow(*holder->mesh))) {
                if (GpuMesh* g = self.upload(holder->mesh)) {
                    const Mat4 model = correction * world;
                    const Vec3 c = Vec3(model * Vec4(g->center, 1));
                    const float s = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                              glm::length(Vec3(model[2]))});
                    if (frustum.visible(c, g->radius * s) && withinFog(c, g->radius * s)) {
                        // Submesh i takes the renderer's material i, else the mesh's own (a
                        // model's), else the renderer's last: a renderer recolours the parts it
                        // names and leaves a model's other parts as they were made.
                        const auto& own = renderer->materials;
                        const auto& brought = holder->mesh->materials;
                        for (size_t part = 0; part < g->parts.size(); ++part) {
                            const Material* m = nullptr;
                            if (part < own.size()) m = own[part].get();
                            else if (part < brought.size()) m = brought[part].get();
                            else if (!own.empty()) m = own.back().get();
                            if (!m) m = &kDefaultMaterial;
                            const DrawItem item{g, model, m, glm::dot(c - eye, forward), g->parts[part].first,
                                                g->parts[part].count};
                            const bool blended = m->color.a < 0.999f || containsNoCase(m->shader, "transparent") ||
                                                 containsNoCase(m->shader, "fade");
                            (blended ? transparent : opaque).push_back(item);
                        }
                    } else {
                        ++self.stats.meshesCulled;
                    }
                }
            }
            for (const auto& child : o.children()) visit(*child, world, correction);
        }
    } walker{*this, poses, frustum, eye, camForward, opaque, transparent, emitters, trails, sun, quality, fogEnd};
    for (const auto& root : engine.roots()) walker.visit(*root, Mat4(1.f), Mat4(1.f));

    // Meshes: opaque first, then blended ones from far to near.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // our meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    const Vec3 lightDir = sun ? sun->object().forward() : Vec3(0, -1, 0);
    const Vec3 lightColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0);
    // The sky's colours: its gradient, and the fog's colour unless the scene names one.
    Color top = bg, horizon = bg, ground = bg;
    float exposure = 1;
    if (const Material* sky = look.skybox.get()) {
        top = sky->hasColor("_SkyTint") ? sky->getColor("_SkyTint") : sky->color;
        horizon = sky->hasColor("_HorizonColor") ? sky->getColor("_HorizonColor")
                                                 : top * 0.45f + Color(0.55f, 0.55f, 0.55f);
        ground = sky->hasColor("_GroundColor") ? sky->getColor("_GroundColor") : Color(0.37f, 0.35f, 0.34f);
        exposure = sky->floats.count("_Exposure") ? sky->getFloat("_Exposure") : 1.f;
    }
    const Vec3 groundLight = look.groundLight.a > 0 ? rgb(look.groundLight) : rgb(look.ambientLight) * 0.5f;
    const Vec3 fogColour = look.fogColor.a > 0 ? rgb(look.fogColor) : rgb(horizon) * exposure;
    const Vec4 fog = look.fog ? Vec4(fogColour, fogReach < 1.f ? fogDensity : std::max(0.f, look.fogDensity)) : Vec4(0);
    for (Program& program : meshPrograms) {
        program.use();
        glUniformMatrix4fv(program.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(program.loc("uLightDir"), 1, glm::value_ptr(lightDir));
        glUniform3fv(program.loc("uLightColor"), 1, glm::value_ptr(lightColor));
        glUniform3fv(program.loc("uAmbient"), 1, glm::value_ptr(rgb(look.ambientLight)));
        glUniform3fv(program.loc("uAmbientGround"), 1, glm::value_ptr(groundLight));
        glUniform3fv(program.loc("uCameraPos"), 1, glm::value_ptr(eye));
        glUniform4fv(program.loc("uFog"), 1, glm::value_ptr(fog));
        glUniform1i(program.loc("uTex"), 0);
    }
    Program* current = &meshPrograms[1];
    GLuint boundTexture = 0;
    glActiveTexture(GL_TEXTURE0);

    auto drawItem = [&](const DrawItem& it) {
        const Material& m = *it.material;
        const GLuint tex = texture(m.mainTexture);
        Program* program = &meshPrograms[tex != whiteTexture ? 1 : 0];
        if (program != current) {
            program->use();
            current = program;
        }
        const Mat3 normalMat = glm::transpose(glm::inverse(Mat3(it.model)));
        glUniformMatrix4fv(program->loc("uModel"), 1, GL_FALSE, glm::value_ptr(it.model));
        glUniformMatrix3fv(program->loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4f(program->loc("uColor"), m.color.r, m.color.g, m.color.b, m.color.a);
        const Vec3 emission = m.isKeywordEnabled("_EMISSION") ? rgb(m.getColor("_EmissionColor")) : Vec3(0);
        glUniform3fv(program->loc("uEmission"), 1, glm::value_ptr(emission));
        const bool unlit = containsNoCase(m.shader, "unlit");
        glUniform1i(program->loc("uLit"), unlit ? 0 : 1);
        if (tex != whiteTexture) {
            glUniform4f(program->loc("uUvST"), m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                        m.mainTextureOffset.y);
            if (tex != boundTexture) glBindTexture(GL_TEXTURE_2D, tex);
            boundTexture = tex;
        }
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(it.first) * sizeof(uint32_t)));
        ++stats.drawCalls;
        ++stats.meshesDrawn;
        stats.triangles += it.count / 3;
    };
    // Near to far, so hidden pixels fail the depth test before they are shaded.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    for (const DrawItem& it : opaque) drawItem(it);

    // Background: the sky material's gradient where no opaque mesh was drawn.
    if (look.skybox) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        skyProgram.use();
        const Mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(skyProgram.loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(skyProgram.loc("uTop"), 1, glm::value_ptr(rgb(top) * exposure));
        glUniform3fv(skyProgram.loc("uHorizon"), 1, glm::value_ptr(rgb(horizon) * exposure));
        glUniform3fv(skyProgram.loc("uGround"), 1, glm::value_ptr(rgb(ground) * exposure));
        glBindVertexArray(skyGrid.vao);
        glDrawElements(GL_TRIANGLES, skyGrid.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        current = nullptr;
    }

    if (!transparent.empty()) {
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const DrawItem& it : transparent) drawItem(it);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);

    // Trails and particles: blended, depth-tested, not written to depth.
    if (trails.empty() && emitters.empty()) return;
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    batch.begin(spritePrograms, viewProj, whiteTexture);
    const double now = engine.time().time;
    batch.state(whiteTexture, SpriteMode::Texture);
    const float skidShare = std::clamp(quality.skidMarks, 0.f, 1.f);
    const float particleShare = std::clamp(quality.particles, 0.f, 1.f);
    for (const Trail* t : trails) {
        std::vector<Vec3> pts;
        std::vector<float> alpha;
        std::vector<char> joined;  // to the point before: false where a new stroke starts
        // A lower skid-mark budget draws only the newest part of each trail.
        const double oldest = skidShare < 1.f ? now - t->time * skidShare : -1e300;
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
            const SpriteVertex a0 = v(pts[i] - side + lift, alpha[i]), a1 = v(pts[i] + side + lift, alpha[i]);
            const SpriteVertex b0 = v(pts[i + 1] - side + lift, alpha[i + 1]),
                               b1 = v(pts[i + 1] + side + lift, alpha[i + 1]);
            batch.triangle(a0, a1, b1);
            batch.triangle(a0, b1, b0);
        }
    }
    batch.state(whiteTexture, SpriteMode::SoftDisc);
    const Vec3 right = camera->object().right(), up = camera->object().up();
    // A lower particle budget draws an even share of each emitter's particles.
    const size_t particleStride = particleShare >= 1.f ? 1 : particleShare <= 0.f ? 0 : static_cast<size_t>(std::lround(1.f / particleShare));
    for (const ParticleEmitter* e : emitters) {
        if (particleStride == 0) break;
        size_t index = 0;
        for (const Particle& p : e->particles()) {
            if (index++ % particleStride != 0) continue;
            const float life = p.lifetime > 0 ? std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f) : 1.f;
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
    batch.flush();
    glDepthMask(GL_TRUE);
}

// --- A smaller 3-D pass ---------------------------------------------------------------------

bool GlRenderer::Impl::beginScaledScene(const PixelRect& picture, float scale) {
    const int w = std::max(1, static_cast<int>(picture.width * scale));
    const int h = std::max(1, static_cast<int>(picture.height * scale));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outerFramebuffer);
    SceneTarget& t = sceneTarget;
    if (t.width != w || t.height != h) {
        if (!t.fbo) {
            glGenFramebuffers(1, &t.fbo);
            glGenRenderbuffers(1, &t.color);
            glGenRenderbuffers(1, &t.depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
        if (!complete) return false;
        t.width = w;
        t.height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void GlRenderer::Impl::endScaledScene(const PixelRect& picture) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
    glBlitFramebuffer(0, 0, sceneTarget.width, sceneTarget.height, picture.x, picture.y, picture.x + picture.width,
                      picture.y + picture.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glScissor(picture.x, picture.y, picture.width, picture.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// With settings.autoRenderScale, a device that cannot hold the frame rate draws its 3-D pass
// smaller (down to half size) and goes back up once it has time to spare: measured over two
// seconds of real frames, so one slow frame (a scene switch) changes nothing. A step down is
// kept only if it made frames at least 5 % quicker: where the interface, not the 3-D pass, is
// the cost, the scaled-up copy is extra work, so the scale goes back and stays until the next
// scene.
void GlRenderer::Impl::adaptScale(Engine& engine, const RendererSettings& s) {
    if (!s.autoRenderScale) return;
    if (engine.sceneLoads() != adaptive.sceneLoads) {
        adaptive = {};
        adaptive.sceneLoads = engine.sceneLoads();
    }
    frameSeconds += engine.time().unscaledDeltaTime;
    if (++framesMeasured < 120) return;
    const double average = frameSeconds / framesMeasured;
    frameSeconds = 0;
    framesMeasured = 0;
    float& scale = engine.service<RenderSettings>().renderScale;
    if (adaptive.trying) {
        adaptive.trying = false;
        if (average > adaptive.before * 0.95) {
            scale = adaptive.scaleBefore;
            adaptive.noGain = true;
            return;
        }
    }
    if (average > 1.0 / 50 && !adaptive.noGain && scale > 0.5f) {
        adaptive.trying = true;
        adaptive.before = average;
        adaptive.scaleBefore = scale;
        scale = std::max(0.5f, scale - 0.125f);
    } else if (average < 1.0 / 75) {
        scale = std::min(1.f, scale + 0.125f);
    }
}

// --- The frame ------------------------------------------------------------------------------

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
    if (!impl_->init()) log::error(impl_->error);
}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::ok() const { return impl_->error.empty(); }
const std::string& GlRenderer::error() const { return impl_->error; }
const RenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::render(Engine& engine, const PixelRect& picture, int fbWidth, int fbHeight) {
    Impl& r = *impl_;
    r.stats = {};
    r.batch.drawCalls = 0;
    r.adBanners = settings.adBanners;
    // Interstitials have no placeholder: the request is only noted.
    if (const int asked = AdService::interstitialCount(); asked > r.seenInterstitials) {
        log::info("ads: interstitial requested; nothing is shown in this build");
        r.seenInterstitials = asked;
    } else if (asked < r.seenInterstitials) {
        r.seenInterstitials = asked;  // the ad record was reset
    }
    ++r.frame;
    r.fonts.setFrame(r.frame);
    if (engine.sceneLoads() != r.seenSceneLoads) r.sceneStartFrame = r.frame;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0, 0, 0, 1);
    gldetail::clearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the bars, and a clean start
    if (!ok() || picture.width <= 0 || picture.height <= 0) return;
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glScissor(picture.x, picture.y, picture.width, picture.height);
    glEnable(GL_SCISSOR_TEST);
    r.adaptScale(engine, settings);
    const RenderSettings& look = engine.service<RenderSettings>();
    const float scale = std::clamp(look.renderScale * look.quality.resolution, 0.25f, 1.f);
    if (scale < 0.999f && r.beginScaledScene(picture, scale)) {
        // The 3-D pass at a fraction of the size, scaled up; the interface at full size.
        r.drawScene(engine, PixelRect{0, 0, r.sceneTarget.width, r.sceneTarget.height});
        r.endScaledScene(picture);
    } else {
        r.drawScene(engine, picture);
    }
    r.drawInterface(engine, picture);
    // A new scene rises out of black instead of cutting in.
    const double now = engine.time().realTime;
    if (engine.sceneLoads() != r.seenSceneLoads) {
        r.seenSceneLoads = engine.sceneLoads();
        r.sceneShownAt = now;
    }
    if (settings.sceneFadeSeconds > 0 && r.sceneShownAt >= 0) {
        const float k = 1.f - static_cast<float>((now - r.sceneShownAt) / settings.sceneFadeSeconds);
        if (k > 0) {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            const Mat4 ortho = glm::ortho(0.f, 1.f, 0.f, 1.f);
            r.batch.begin(r.spritePrograms, ortho, r.whiteTexture);
            r.batch.state(r.whiteTexture, SpriteMode::Texture);
            r.batch.quad({0, 0}, {1, 1}, {0, 0}, {1, 1}, Color(0, 0, 0, std::min(1.f, k)));
            r.batch.flush();
        }
    }
    glDisable(GL_SCISSOR_TEST);
    r.stats.drawCalls += r.batch.drawCalls;
    if (r.frame % 60 == 0) {
        r.dropUnusedMeshes();
        r.dropUnusedFonts();
    }
}

}  // namespace engine
