// Internals shared by the renderer's scene and interface passes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/gl/font.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_renderer.h"
#include "platform/render/mesh.h"

namespace engine {

class Camera;
class Canvas;
class Component;
class Light;
class Material;
class RenderSettings;
class ParticleEmitter;
class SceneObject;
class Trail;

namespace gldetail {

// The shaders' texts (gl_shaders.cpp).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;  // without its #version line: MESH_TEXTURED per program
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;  // without its #version line: SPRITE_MODE per program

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
//
// With `reorder` (the interface: flat, seen from the front), a sprite joins the last run of
// its own state when nothing collected after that run overlaps it on screen, instead of
// starting a run of its own: a label's glyphs, then its button's face, then the next label
// are two draws, not three. Sprites that do not overlap may be drawn in any order with the
// same pixels; ones that overlap keep theirs. Without it (the 3-D effects) the order is the
// order of the calls.
class SpriteBatch {
  public:
    void init();
    ~SpriteBatch();
    // programs: one per SpriteMode. Textured sprites with `plainTexture` (1x1 white) draw Flat.
    void begin(Program* programs, const Mat4& mvp, GLuint plainTexture, bool reorder = false);
    // Switches texture / mode for what is collected next.
    void state(GLuint texture, SpriteMode mode);
    void quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c);
    void triangle(const SpriteVertex& a, const SpriteVertex& b, const SpriteVertex& c);
    // Draws everything collected since begin() or the last flush, in order, from one upload.
    void flush();
    int drawCalls = 0;
    int* stateChanges = nullptr;  // counted into the frame's stats when set
    int* bufferUploads = nullptr;

  private:
    struct Box {
        float x0, y0, x1, y1;
        bool overlaps(const Box& o) const {
            return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
        }
    };
    struct Run {
        GLuint texture;
        SpriteMode mode;
        std::vector<SpriteVertex> verts;
        Box bounds;              // of every box below
        std::vector<Box> boxes;  // with reordering: each sprite's extent on screen
        size_t first = 0;        // in the upload
        bool overlaps(const Box& b) const;
    };
    Program* programs_ = nullptr;
    Program* bound_ = nullptr;  // the program in use, with mvp_ set on it since begin()
    uint32_t mvpSet_ = 0;       // per mode: mvp_ uploaded to its program
    Mat4 mvp_{1.f};
    GLuint plain_ = 0;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    GLuint texture_ = 0;
    SpriteMode mode_ = SpriteMode::Texture;
    bool reorder_ = false;
    std::vector<SpriteVertex> upload_;
    std::vector<Run> runs_;  // one draw each; the first `used_` are this batch's (room is kept)
    size_t used_ = 0;
    // The run that takes a sprite covering `box` under the current state.
    Run& runFor(const Box& box);
};

void uploadTexture(GLuint id, int w, int h, const uint8_t* rgba);

// What an element hands down to its children in the interface pass.
struct UiPass {
    Vec2 shift{0, 0};     // a pressed button's face sinks, with its label
    bool backed = false;  // an opaque-enough image lies behind
    float angle = 0;      // degrees, counter-clockwise on screen
    Vec2 pivot{0, 0};
};

// A mesh's buffers on the GPU. Meshes with the same vertices and triangles (primitives a
// scene builds one per object, copies of a model) share one, so they draw as instances of
// each other; a mesh changed in place gets buffers of its own.
struct GpuBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t content = 0;  // the hash it is shared under (0: not shared)
    GpuBuffers();
    ~GpuBuffers();
    GpuBuffers(const GpuBuffers&) = delete;
    GpuBuffers& operator=(const GpuBuffers&) = delete;
};

struct GpuMesh {
    GLuint vao = 0;  // buffers->vao
    std::shared_ptr<GpuBuffers> buffers;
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

// A mesh's vertices as the mesh programs read them (12 floats each: position, normal, uv,
// colour; smooth normals made where the mesh has none) and its triangles by submesh, with
// the ones that point past the vertex list dropped.
void meshVertexData(const Mesh& mesh, std::vector<float>& data, std::vector<uint32_t>& indices,
                    std::vector<GpuMesh::Part>& parts);

// A material's look as the mesh programs take it, worked out from its strings once.
struct MaterialLook {
    GLuint texture = 0;     // the plain white texture for none
    bool textured = false;  // a picture is read (the textured program)
    bool lit = true;        // not an unlit shader
    bool blended = false;   // drawn in the transparent pass (the colour's alpha aside)
    Vec3 emission{0, 0, 0};
};

// The mesh programs' per-instance attributes (kMeshVertex): locations 4 to 13.
inline constexpr GLuint kFirstInstanceAttribute = 4;
inline constexpr GLuint kInstanceAttributes = 10;

// What one shown mesh part is drawn with: one instance of the mesh programs, laid out as
// their attributes read it.
struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float emission[3];
    float lit;  // read with the emission as one vec4
    float uvST[4];
};

struct DrawItem {
    GpuMesh* mesh;
    Mat4 model;
    const Material* material;
    const MaterialLook* look;
    float depth;
    GLsizei first = 0, count = 0;  // the run of indices drawn
    const SceneObject* object = nullptr;
    uint32_t part = 0;    // which of the mesh's parts
    bool visible = true;  // in view (opaque parts out of view are gathered too)
    bool inert = false;   // nothing on the object or above it moves, shows or hides it
    int32_t batch = -1;   // the static batch that draws it this frame
};

// Opaque parts that stood still since a scene began, merged per picture into one vertex
// buffer whose vertices carry their part's instance values (static_batches.cpp).
struct StaticBatch {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    GLuint texture = 0;
    bool textured = false;
    uint32_t members = 0;
    bool intact = true;  // every member still there, unchanged
    // This frame:
    uint32_t seen = 0;
    bool inView = false;
    float depth = 0;  // of the nearest member in view
    // The run of indices from the first member in view to the last (members are laid out
    // along the batch's longest side, so the run is short when little of the batch shows),
    // and the members it spans.
    uint32_t drawFirst = 0, drawEnd = 0;
    uint32_t firstMember = 0, lastMember = 0;
    bool wideInView = false;
    // The wide members' indices, at both ends of the batch's (static_batches.cpp).
    uint32_t wideCount = 0, wideMembers = 0;
};

struct PartKey {
    const SceneObject* object;
    uint32_t part;
    bool operator==(const PartKey& o) const { return object == o.object && part == o.part; }
};

struct PartKeyHash {
    size_t operator()(const PartKey& k) const {
        return std::hash<const void*>()(k.object) * 31 + k.part;
    }
};

// One step of the opaque pass: a run of instanced parts or a static batch.
struct OpaqueStep {
    bool batch;
    uint32_t index, count;  // a run: its place in the opaque order; a batch: its number
    float depth;
};

// What the gather pass found in the scene this frame; the room is kept between frames.
struct SceneGather {
    std::vector<DrawItem> opaque, transparent;
    std::vector<const ParticleEmitter*> emitters;
    std::vector<const Trail*> trails;
    const Light* sun = nullptr;
    void clear() {
        opaque.clear();
        transparent.clear();
        emitters.clear();
        trails.clear();
        sun = nullptr;
    }
};

// The instance values of a gathered part (scene_passes.cpp).
Instance instanceOf(const DrawItem& it);

// One instanced draw's key: a mesh's run of indices with one picture.
struct DrawKey {
    GLuint vao;
    GLsizei first, count;
    GLuint texture;
    bool operator==(const DrawKey& o) const {
        return vao == o.vao && first == o.first && count == o.count && texture == o.texture;
    }
};

struct DrawKeyHash {
    size_t operator()(const DrawKey& k) const {
        size_t h = k.vao;
        h = h * 31 + static_cast<size_t>(k.first);
        h = h * 31 + static_cast<size_t>(k.count);
        return h * 31 + k.texture;
    }
};

struct SkyColours {
    Color top, horizon, ground;
    float exposure = 1;
};

// The mesh programs' inputs that hold for the whole scene pass.
// The fog density drawn: the scene's, made denser by the player's graphics setting (a fog
// reach below 1 brings the fog nearer).
float fogDensityOf(const RenderSettings& look);

struct SceneView {
    Mat4 viewProj{1.f};
    Vec3 eye{0, 0, 0};
    Vec3 right{1, 0, 0}, up{0, 1, 0};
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
    struct {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    } skyGrid;  // the sky's screen grid
    GLuint whiteTexture = 0;
    std::unordered_map<const Mesh*, gldetail::GpuMesh> meshes;
    std::unordered_map<uint64_t, std::weak_ptr<gldetail::GpuBuffers>> sharedBuffers;  // by content
    struct LookEntry {
        uint64_t stamp = 0;
        std::string shader, mainTexture;  // plain members of Material: compared, not stamped
        gldetail::MaterialLook look;
    };
    std::unordered_map<const Material*, LookEntry> looks;
    std::vector<std::pair<const std::type_info*, int>> componentKinds;  // see componentKind()
    gldetail::SceneGather gathered;
    std::vector<gldetail::Instance> instances;            // this frame's, for one upload
    std::vector<uint32_t> opaqueOrder, transparentOrder;  // this frame's drawing order
    std::vector<gldetail::Instance> opaqueInstances;      // by gathered opaque item
    std::vector<gldetail::OpaqueStep> opaqueSteps;
    struct Statics {
        uint64_t sceneLoads = ~uint64_t(0);
        const Engine* engine = nullptr;
        uint64_t engineFrame = 0;  // its frame count last time: a new engine starts again
        uint64_t startFrame = 0;
        bool built = false;
        struct Tracked {
            const gldetail::GpuMesh* mesh;
            uint64_t version;
            GLsizei first, count;
            GLuint texture;
            gldetail::Instance instance;
            uint64_t firstSeen, lastSeen;
            bool changed = false;
            int32_t batch = -1;
            bool wide = false;                      // its indices are at both ends of the batch's
            uint32_t place = 0;                     // its place among the batch's members
            uint32_t indexFirst = 0, indexEnd = 0;  // its run in the batch's indices
        };
        std::unordered_map<gldetail::PartKey, Tracked, gldetail::PartKeyHash> parts;
        std::vector<gldetail::StaticBatch> batches;
    } statics;
    std::vector<uint32_t> groupOf, groupCounts;  // scratch of the opaque grouping
    std::unordered_map<gldetail::DrawKey, uint32_t, gldetail::DrawKeyHash> drawKeys;
    struct SkyEntry {
        const Material* material = nullptr;
        uint64_t stamp = 0;
        Color color;
        gldetail::SkyColours colours;
    } skyLook;
    // What the mesh passes have bound (reset at each scene pass).
    gldetail::Program* boundProgram = nullptr;
    GLuint boundTexture = 0, boundVao = 0;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;                          // bytes
    std::map<std::string, GLuint, std::less<>> textures;  // 0: unknown name, drawn plain
    std::set<std::string> modelTextures;                  // the ones uploaded from models
    FontLibrary fonts;
    // Where an atlas's coverage lives: a page shared by several (page >= 0) or a texture of
    // its own; atlas coordinates map to the texture's as offset + uv x scale.
    struct FontSlot {
        GLuint texture = 0;
        int page = -1;
        Vec2 offset{0, 0}, scale{1, 1};
    };
    struct FontPage {
        GLuint texture = 0;           // 0: free
        int x = 0, y = 0, shelf = 0;  // the shelf being filled: its corner and height
        int atlases = 0;
    };
    static constexpr int kFontPageSize = 1024;
    std::map<const FontAtlas*, FontSlot> fontSlots;
    std::vector<FontPage> fontPages;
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
    uint64_t sceneStartFrame = 0;             // the frame the current scene was first drawn
    uint64_t fontsDroppedFor = ~uint64_t(0);  // the scene (by start frame) whose leftovers went
    double sceneShownAt = -1;                 // real time the current scene was first drawn
    bool adBanners = false;

    bool init();
    ~Impl();
    gldetail::GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void dropUnusedMeshes();
    void dropUnusedFonts();
    GLuint texture(std::string_view name, bool warnIfUnknown = true);
    const FontSlot& fontTexture(const FontAtlas& atlas);

    // The 3-D pass, in passes: gather (scene_gather.cpp), opaque, sky and transparent meshes
    // (scene_passes.cpp), trails and particles (effect_passes.cpp). The target comes cleared.
    void drawScene(Engine& engine, const PixelRect& picture);
    void gatherScene(Engine& engine, const Mat4& viewProj, Vec3 eye, Vec3 forward);
    int componentKind(const Component& c);
    const gldetail::MaterialLook& lookFor(const Material& m);
    void setSceneUniforms(Engine& engine, const gldetail::SceneView& view, const Camera& camera);
    gldetail::SkyColours skyColours(const RenderSettings& look, const Camera& camera);
    // Sorts and groups what was gathered and uploads its instances.
    void prepareMeshes(Engine& engine, const gldetail::SceneView& view);
    void orderBlended(const gldetail::SceneView& view);
    void drawOpaque();
    void drawSky(Engine& engine, const gldetail::SceneView& view, const Camera& camera);
    void drawTransparent();
    void drawTrails(Engine& engine);
    void drawParticles(const gldetail::SceneView& view, float share = 1);
    // Draws `items[i]` for i in `order` grouped into instanced draws: consecutive entries of
    // one mesh part and texture share a call. Their instances start at `base` in the buffer.
    void drawItems(const std::vector<gldetail::DrawItem>& items, const std::vector<uint32_t>& order,
                   size_t from, size_t to, size_t base);
    void uploadInstances();
    // Static batches: watches the opaque parts, builds the batches once a scene has settled,
    // marks the items a batch draws this frame and gives up a batch when a member changes.
    void trackStatics(Engine& engine);
    void buildStatics();
    void dropStatics();
    void drawStaticBatch(const gldetail::StaticBatch& b);
    void bindInstances(size_t first);
    bool beginScaledScene(const PixelRect& picture, float scale, Color background);
    void endScaledScene(const PixelRect& picture);
    void adaptScale(Engine& engine, const RendererSettings& s);
    void drawInterface(Engine& engine, const PixelRect& picture);
    void drawCanvasTree(Engine& engine, const SceneObject& object, const Canvas& canvas,
                        bool isRoot, const gldetail::UiPass& pass);
    void drawText(std::string_view text, const std::string& font, float pixelSize, Color color,
                  float x0, float y0, float x1, float y1, int alignment, bool outline = false,
                  const gldetail::UiPass* turn = nullptr);
    GLuint skinTexture(std::string_view name);
    void drawAdBanners(const PixelRect& picture);
};

}  // namespace engine
