// Internals shared by the renderer's scene and interface passes.
#pragma once

#include "platform/gl/gl_api.h"

#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/gl/font.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/mesh.h"

namespace engine {

class Canvas;
class SceneObject;

namespace gldetail {

class Program {
public:
    bool build(const char* name, const char* vertex, const char* fragment, std::string& error);
    ~Program();
    void use() const { glUseProgram(id_); }
    // Callers pass string literals: the cache is keyed by their address.
    GLint loc(const char* name);

private:
    GLuint id_ = 0;
    std::unordered_map<const char*, GLint> locations_;
};

// Vertices for 2-D and billboard drawing: position, uv, colour.
struct SpriteVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

// How a sprite's colour is made: vertex colour x texture, alpha x the texture's red (coverage),
// alpha x a soft disc over the uvs, or the vertex colour alone. Each has its own program: a
// software rasteriser runs every side of a branch, so one program with a mode switch would
// pay for all of them at every pixel.
enum class SpriteMode { Texture = 0, Coverage = 1, SoftDisc = 2, Flat = 3 };
inline constexpr int kSpriteModes = 4;

// Collects sprite triangles and draws them in as few calls as state allows.
class SpriteBatch {
public:
    void init();
    ~SpriteBatch();
    // programs: one per SpriteMode. Textured sprites with `plainTexture` (1x1 white) draw Flat.
    void begin(Program* programs, const Mat4& mvp, GLuint plainTexture);
    // Switches texture / mode for what is collected next.
    void state(GLuint texture, SpriteMode mode);
    void quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c);
    void triangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c);
    // Draws everything collected since begin() or the last flush, in order, from one upload.
    void flush();
    int drawCalls = 0;

private:
    Program* programs_ = nullptr;
    Program* bound_ = nullptr;  // the program in use, with mvp_ set on it since begin()
    uint32_t mvpSet_ = 0;       // per mode: mvp_ uploaded to its program
    Mat4 mvp_{1.f};
    GLuint plain_ = 0;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    GLuint texture_ = 0;
    SpriteMode mode_ = SpriteMode::Texture;
    std::vector<SpriteVertex> verts_;
    struct Run {
        size_t first, count;
        GLuint texture;
        SpriteMode mode;
    };
    std::vector<Run> runs_;  // one draw each: the vertices collected under one state
    void closeRun();
};

void uploadTexture(GLuint id, int w, int h, const uint8_t* rgba);

// What an element hands down to its children in the interface pass.
struct UiPass {
    Vec2 shift{0, 0};     // a pressed button's face sinks, with its label
    bool backed = false;  // an opaque-enough image lies behind
    float angle = 0;      // degrees, counter-clockwise on screen
    Vec2 pivot{0, 0};
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    struct Part {
        GLsizei first = 0, count = 0;  // in indices
    };
    std::vector<Part> parts;  // one per submesh (one for a mesh without submeshes)
    uint64_t version = 0;
    size_t vertexCount = 0;
    size_t sourceIndices = 0;  // the mesh's index count when uploaded
    std::weak_ptr<Mesh> owner;
    Vec3 center{0, 0, 0};
    float radius = 0;
    uint64_t lastFrame = 0;
};

}  // namespace gldetail

struct GlRenderer::Impl {
    std::string error;
    RenderStats stats;
    uint64_t frame = 0;
    std::vector<Canvas*> canvasScratch;  // the canvases drawn this frame, kept between frames

    gldetail::Program meshPrograms[2];  // without and with a texture
    gldetail::Program skyProgram;
    gldetail::Program spritePrograms[gldetail::kSpriteModes];
    gldetail::SpriteBatch batch;
    GLuint emptyVao = 0;
    gldetail::GpuMesh skyGrid;
    GLuint whiteTexture = 0;
    std::unordered_map<const Mesh*, gldetail::GpuMesh> meshes;
    std::map<std::string, GLuint, std::less<>> textures;  // 0: unknown name, drawn plain
    std::set<std::string> modelTextures;                  // the ones uploaded from models
    FontLibrary fonts;
    std::map<const FontAtlas*, GLuint> fontTextures;
    struct SceneTarget {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    } sceneTarget;  // the smaller 3-D pass, when RenderSettings::renderScale < 1
    GLint outerFramebuffer = 0;
    double frameSeconds = 0;
    int framesMeasured = 0;
    struct {
        uint64_t sceneLoads = 0;
        bool trying = false;  // the last window stepped the scale down
        bool noGain = false;  // a step down did not pay in this scene
        double before = 0;    // average frame seconds before that step
        float scaleBefore = 1;
    } adaptive;
    int seenInterstitials = 0;
    uint64_t seenSceneLoads = 0;
    uint64_t sceneStartFrame = 0;  // the frame the current scene was first drawn
    uint64_t fontsDroppedFor = ~uint64_t(0);  // the scene (by start frame) whose leftovers went
    double sceneShownAt = -1;  // real time the current scene was first drawn
    bool adBanners = false;

    bool init();
    ~Impl();
    gldetail::GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void dropUnusedMeshes();
    void dropUnusedFonts();
    GLuint texture(std::string_view name, bool warnIfUnknown = true);
    GLuint fontTexture(const FontAtlas& atlas);

    void drawScene(Engine& engine, const PixelRect& picture);
    bool beginScaledScene(const PixelRect& picture, float scale);
    void endScaledScene(const PixelRect& picture);
    void adaptScale(Engine& engine, const RendererSettings& s);
    void drawInterface(Engine& engine, const PixelRect& picture);
    void drawCanvasTree(Engine& engine, const SceneObject& object, const Canvas& canvas, bool isRoot,
                        const gldetail::UiPass& pass);
    void drawText(std::string_view text, const std::string& font, float pixelSize, Color color,
                  float x0, float y0, float x1, float y1, int alignment, bool outline = false,
                  const gldetail::UiPass* turn = nullptr);
    GLuint skinTexture(std::string_view name);
    void drawAdBanners(const PixelRect& picture);
};

}  // namespace engine
