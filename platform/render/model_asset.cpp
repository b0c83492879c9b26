/*
 * Turns glTF data, JSON text or binary, into a ModelAsset whose nodes share meshes and materials,
 * mirrored in x to suit the engine. ModelLibrary::get resolves a name to a file and remembers the
 * result. loadModelAt reads that file, and loadModelBytes checks its size and nesting, lets
 * tinygltf parse it and hands the parsed model to Reader. Reader goes through pictures, then
 * materials, then nodes, building a mesh when a node first names it. Problems inside Reader are
 * thrown, and loadModelBytes turns them into a null result with an error text. Pictures wait in
 * Reader until commit puts them in the session's TextureLibrary, and the ModelAsset destructor
 * takes them out again.
 */
#include "platform/render/model_asset.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <iterator>

#include "platform/core/data_path.h"
#include "platform/core/file_read.h"
#include "platform/core/scene_budget.h"
#include "platform/core/session.h"
#include "platform/render/gltf_library.h"
#include "platform/render/texture_library.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// 64 MiB, or 67,108,864 bytes. It bounds the model file and, separately, each file the model
// names.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxJsonDepth = 128;
// Bounds the recursion of addNode, and so also the walk in mergedMesh over the finished tree.
// Roots are at depth 0, so depth 64 still passes and 65 fails.
constexpr int kMaxNodeDepth = 64;

// Nesting deeper than any real model would only exhaust the JSON parser's stack.
bool jsonDepthOk(const char* text, size_t size) {
    // Counts brackets that are open outside strings. The text {"a":"[["} reaches depth 1 only,
    // because the two brackets in the string are data.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char ch = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and throw off the count that follows.
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // The 128th open bracket still passes and the 129th is refused.
            if (++depth > kMaxJsonDepth) return false;
        } else if (ch == ']' || ch == '}') {
            // Kinds of bracket are not matched here; malformed text is left for the parser to
            // report.
            --depth;
        }
    }
    return true;
}

// Puts together a little-endian number byte by byte, so p needs no alignment: 01 02 00 00 gives
// 513. The top byte is cast first because a uint8_t promotes to int, where 128 or more shifted by
// 24 would not fit.
uint32_t readU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Bytes in one component. 0 marks a type that view() refuses, so no later code sees a zero size.
int componentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Components in one element. Matrix types fall to 0, which view() also refuses.
int componentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        default:
            return 0;
    }
}

// The files a model names (buffers, pictures): read only from inside the data folder the model
// was found in, against the model's own folder, by the rules of data_path.h. A model read from
// bytes alone reads no other file.
struct UriAccess {
    fs::path root;       // empty: no file may be read
    fs::path dirInRoot;  // the model's folder, relative to root
};

bool uriExists(const std::string&, void*) {
    return true;
}  // decided when read, with a reason
// Expands nothing: readUri gets the name as tinygltf passes it, and the path rules are applied
// there alone.
std::string uriAsIs(const std::string& uri, void*) {
    return uri;
}

// tinygltf calls this for each file the model names; `user` is the UriAccess given to
// SetFsCallbacks. On failure it returns false with the reason appended to err, and out is left as
// it was.
bool readUri(std::vector<unsigned char>* out, std::string* err, const std::string& uri,
             void* user) {
    const auto& access = *static_cast<const UriAccess*>(user);
    auto refuse = [&](const std::string& why) {  // the reader puts the name before it
        if (err) *err += why;
        return false;
    };
    // loadModelFromMemory passes a default UriAccess, so its root is empty and the read ends here.
    if (access.root.empty()) return refuse("a model read from memory reads no other file");
    std::string why;
    // Normalising comes before the lookup, so resolveDataFile judges the real target:
    // "../tex/a.png" named by a model in "cars/red" is looked up as "cars/tex/a.png".
    const fs::path file =
        resolveDataFile((access.dirInRoot / uri).lexically_normal().string(), {access.root}, why);
    if (file.empty()) return refuse(why);
    std::string text;
    if (const std::error_code ec = readRegularFile(file, text, kMaxFileBytes))
        return refuse(ec.message());
    out->assign(text.begin(), text.end());
    return true;
}

// Reads one model; every failure throws a message (without the file's name).
class Reader {
  public:
    Reader(const tinygltf::Model& g, const std::string& name) : g_(g), name_(name) {}

    // The order matters: materials look up names that readTextures made, and meshes look up
    // materials through materials_. The model returned here has no pictures in the library yet;
    // commit() does that.
    ModelPtr read() {
        auto model = std::make_shared<ModelAsset>();
        model->path = name_;
        readTextures(*model);
        readMaterials(*model);
        materials_ = &model->materials;
        meshes_.assign(g_.meshes.size(), nullptr);
        // A negative defaultScene means the file names none, so the first scene is used. An index
        // past the last scene falls to the search for roots below, as does a file without scenes.
        const int sceneIndex = g_.defaultScene >= 0 ? g_.defaultScene : 0;
        std::vector<int> roots;
        if (sceneIndex < static_cast<int>(g_.scenes.size())) {
            roots = g_.scenes[sceneIndex].nodes;
        } else {
            // No scene: every node that is nobody's child is a root.
            std::vector<bool> isChild(g_.nodes.size(), false);
            // Child indices out of range are skipped here only to keep isChild in bounds; addNode
            // fails on them when it reaches their parent.
            for (const auto& n : g_.nodes)
                for (int c : n.children)
                    if (c >= 0 && c < static_cast<int>(g_.nodes.size())) isChild[c] = true;
            for (size_t i = 0; i < g_.nodes.size(); ++i)
                if (!isChild[i]) roots.push_back(static_cast<int>(i));
        }
        // One table serves all roots, so a node reached from two roots fails just like one reached
        // twice under a single root.
        std::vector<bool> seen(g_.nodes.size(), false);
        for (int r : roots) model->roots.push_back(addNode(*model, r, -1, seen, 0));
        // Counts a mesh once for each node that places it: a wheel of 1,000 vertices on four nodes
        // adds 4,000.
        model->vertexCount = placedVertices_;
        return model;
    }

  private:
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

    // Adds `n` to a running count; fails once it passes the model budget `limit`.
    static void spend(std::uint64_t& count, std::uint64_t n, std::uint64_t limit,
                      const char* what) {
        // A total equal to the limit passes. Callers spend before they copy or store, so a model
        // over its budget fails before the memory for that step is taken.
        count += n;
        if (count > limit)
            fail("holds more than " + std::to_string(limit) + " " + what + " (a model budget)");
    }

    // The bytes of an accessor's elements, checked against its buffer view and buffer.
    struct View {
        // Points into a buffer owned by the parsed glTF model, so a View must not outlive it. It
        // stays null when count is 0.
        const uint8_t* base = nullptr;
        // Bytes from the start of one element to the next; larger than an element when attributes
        // are interleaved.
        size_t stride = 0;
        size_t count = 0;
        int componentType = 0;
        int components = 0;
        bool normalized = false;
    };

    // Does all the bounds checking for an accessor. component() and indexAt() check nothing
    // themselves and rely on an index below count and a component below components. `what` opens
    // the error message.
    View view(int index, const char* what) const {
        if (index < 0 || index >= static_cast<int>(g_.accessors.size()))
            fail(std::string(what) + ": no accessor " + std::to_string(index));
        const tinygltf::Accessor& a = g_.accessors[index];
        const std::string where = std::string(what) + " (accessor " + std::to_string(index) + ")";
        if (a.sparse.isSparse) fail(where + ": sparse accessors are not supported");
        View v;
        v.count = a.count;
        v.componentType = a.componentType;
        v.components = componentCount(a.type);
        v.normalized = a.normalized;
        const int csize = componentSize(a.componentType);
        if (!csize || !v.components) fail(where + ": unsupported element type");
        // An empty accessor needs no buffer view. Loops over it run zero times, so the null base
        // is not read.
        if (a.count == 0) return v;
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(g_.bufferViews.size()))
            fail(where + ": no buffer view " + std::to_string(a.bufferView));
        const tinygltf::BufferView& bv = g_.bufferViews[a.bufferView];
        if (bv.buffer < 0 || bv.buffer >= static_cast<int>(g_.buffers.size()))
            fail(where + ": no buffer " + std::to_string(bv.buffer));
        const std::vector<unsigned char>& data = g_.buffers[bv.buffer].data;
        // The offset is tested first so that the subtraction cannot wrap; adding offset and length
        // instead could overflow.
        if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset)
            fail(where + ": the buffer view runs past the end of its buffer");
        const size_t elem = static_cast<size_t>(csize) * v.components;
        // A stride of 0 means tightly packed: a 3-vector of floats then advances by 12 bytes.
        v.stride = bv.byteStride ? bv.byteStride : elem;
        if (v.stride < elem) fail(where + ": the buffer view's stride is shorter than an element");
        // The last element needs only its own size, not a full stride: 3 elements of 12 bytes at
        // stride 16 need 2 * 16 + 12 = 44 bytes, not 48. The middle test bounds count first, so
        // the multiplication in the third cannot overflow.
        if (a.byteOffset > bv.byteLength ||
            a.count > (bv.byteLength - a.byteOffset) / v.stride + 1 ||
            a.byteOffset + (a.count - 1) * v.stride + elem > bv.byteLength)
            fail(where + ": the accessor runs past the end of its buffer view");
        v.base = data.data() + bv.byteOffset + a.byteOffset;
        return v;
    }

    // Reads component c of element i as a float. Normalized integers are scaled to 0..1 or -1..1,
    // others keep their value. memcpy is used because an element may lie at any byte offset.
    static float component(const View& v, size_t i, int c) {
        const uint8_t* p = v.base + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + 4 * c, 4);
                // NaN and infinity become 0, so they cannot spread into bounds or normals.
                return std::isfinite(f) ? f : 0.f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return v.normalized ? p[c] / 255.f : p[c];
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const float f = static_cast<int8_t>(p[c]);
                // The signed range has one more negative value: -128 / 127 is about -1.008 and is
                // clamped to -1.
                return v.normalized ? std::max(f / 127.f, -1.f) : f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                return v.normalized ? s / 65535.f : s;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                return v.normalized ? std::max(s / 32767.f, -1.f) : s;
            }
            default:
                return 0;
        }
    }

    // mesh() refuses float and signed 8- and 16-bit index types before it calls this, so what
    // reaches the default case is four bytes wide.
    static uint32_t indexAt(const View& v, size_t i) {
        const uint8_t* p = v.base + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p, 2);
                return s;
            }
            default:
                return readU32(p);
        }
    }

    void readTextures(ModelAsset& model) {
        // Indexed by glTF image number, which is how readMaterials finds a texture's name.
        textureNames_.assign(g_.images.size(), std::string());
        for (size_t i = 0; i < g_.images.size(); ++i) {
            const tinygltf::Image& im = g_.images[i];
            const std::string where = "image " + std::to_string(i);
            // Limiting component to 1..4 also keeps the writes into px below in range. One
            // unreadable picture fails the whole model.
            if (im.width < 1 || im.height < 1 || im.component < 1 || im.component > 4 ||
                (im.bits != 8 && im.bits != 16))
                fail(where + ": no picture could be read");
            const size_t bytesPer = static_cast<size_t>(im.component) * (im.bits / 8);
            // Widened before multiplying, so large pictures do not overflow int.
            const size_t pixels = static_cast<size_t>(im.width) * im.height;
            if (im.image.size() < pixels * bytesPer) fail(where + ": the picture's data is short");
            auto tex = std::make_shared<TextureData>();
            tex->width = im.width;
            tex->height = im.height;
            tex->rgba.resize(pixels * 4);
            for (size_t p = 0; p < pixels; ++p) {
                // Channels the picture lacks keep these values, so an RGB picture comes out
                // opaque.
                uint8_t px[4] = {0, 0, 0, 255};
                // 16-bit samples are cut to 8 bits by taking the second byte of each, the high one
                // on a little-endian machine: 0x1234 is stored as 34 12 and gives 0x12.
                for (int c = 0; c < im.component; ++c)
                    px[c] = im.image[p * bytesPer + c * (im.bits / 8) + (im.bits == 16 ? 1 : 0)];
                // One or two channels mean grey, or grey with alpha: (200, 50) becomes (200, 200,
                // 200, 50). Alpha must be moved out of px[1] before grey overwrites it.
                if (im.component == 1 || im.component == 2) {
                    if (im.component == 2) px[3] = px[1];
                    px[1] = px[2] = px[0];
                }
                std::memcpy(&tex->rgba[p * 4], px, 4);
            }
            // Image 0 of "cars/red.glb" is called "cars/red.glb#0". Materials refer to the picture
            // by this name, and the model's destructor removes it by the same name.
            textureNames_[i] = name_ + "#" + std::to_string(i);
            pending_.emplace_back(textureNames_[i], std::move(tex));
        }
        // Only a model read to the end puts its pictures in the library.
        (void)model;
    }

    // Keeps glTF's order and adds one material per entry, so a primitive's material number indexes
    // the list directly.
    void readMaterials(ModelAsset& model) {
        for (size_t i = 0; i < g_.materials.size(); ++i) {
            const tinygltf::Material& gm = g_.materials[i];
            auto m = std::make_shared<Material>();
            m->name = gm.name.empty() ? name_ + " material " + std::to_string(i) : gm.name;
            // Without four factors the colour stays white.
            const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4)
                m->color = Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                 static_cast<float>(f[2]), static_cast<float>(f[3]));
            // glTF reaches a picture in two steps, material to texture and texture to image. A
            // negative index means no texture, and mainTexture stays empty.
            const int t = gm.pbrMetallicRoughness.baseColorTexture.index;
            if (t >= 0) {
                if (t >= static_cast<int>(g_.textures.size()))
                    fail("material " + m->name + ": no texture " + std::to_string(t));
                const int src = g_.textures[t].source;
                if (src < 0 || src >= static_cast<int>(textureNames_.size()))
                    fail("material " + m->name + ": its texture has no picture");
                m->mainTexture = textureNames_[src];
            }
            const auto& e = gm.emissiveFactor;
            // Emission is switched on only when some channel is above 0; a black factor leaves the
            // keyword off.
            if (e.size() == 3 && (e[0] > 0 || e[1] > 0 || e[2] > 0)) {
                m->enableKeyword("_EMISSION");
                m->setColor("_EmissionColor",
                            Color(static_cast<float>(e[0]), static_cast<float>(e[1]),
                                  static_cast<float>(e[2])));
            }
            // The unlit test comes second and wins: a material that is both blended and unlit gets
            // "Unlit". One that is neither keeps "Standard".
            if (gm.alphaMode == "BLEND") m->shader = "Transparent";
            if (gm.extensions.count("KHR_materials_unlit")) m->shader = "Unlit";
            model.materials.push_back(m);
        }
    }

    // Builds a mesh on first use and returns the same one afterwards, so nodes that name it share
    // it. A mesh no node names is not built or counted. The index must be in range, which addNode
    // checks.
    MeshPtr mesh(int index) {
        if (meshes_[index]) return meshes_[index];
        const tinygltf::Mesh& gm = g_.meshes[index];
        auto out = std::make_shared<Mesh>();
        out->name = gm.name.empty() ? "mesh " + std::to_string(index) : gm.name;
        // Both are settled over all primitives and acted on at the end, since all of them go into
        // one set of vertex arrays.
        bool anyColours = false, allNormals = true;
        std::vector<std::vector<Color>> colours;
        for (size_t p = 0; p < gm.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = gm.primitives[p];
            const std::string where = "mesh '" + out->name + "' primitive " + std::to_string(p);
            // -1 means the file gave no mode, which glTF reads as triangles. A skipped primitive
            // adds neither a submesh nor a material, so those two lists stay paired.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                continue;  // lines, points: not drawn
            auto attr = [&](const char* key) {
                auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            if (attr("POSITION") < 0) fail(where + ": no positions");
            const View pos = view(attr("POSITION"), (where + " positions").c_str());
            if (pos.components != 3) fail(where + ": positions must be 3-vectors");
            // Number of this primitive's first vertex in the joined arrays. After a first
            // primitive of 24 vertices, index 0 of the second becomes 24.
            const size_t base = out->positions.size();
            // These two counts run over all meshes of the model, not over this one alone.
            spend(vertices_, pos.count, budget::kMeshVertices, "vertices");
            // A primitive without indices is charged one index per vertex, which is what it gets
            // below.
            spend(indices_,
                  prim.indices >= 0 ? view(prim.indices, (where + " indices").c_str()).count
                                    : pos.count,
                  budget::kMeshIndices, "indices");
            // x is negated here, in the normals and in the node poses of addNode. The three must
            // agree, or parts would be placed or lit wrongly.
            for (size_t i = 0; i < pos.count; ++i)
                out->positions.emplace_back(-component(pos, i, 0), component(pos, i, 1),
                                            component(pos, i, 2));
            if (const int n = attr("NORMAL"); n >= 0) {
                const View nv = view(n, (where + " normals").c_str());
                if (nv.components != 3 || nv.count != pos.count)
                    fail(where + ": normals do not match the positions");
                for (size_t i = 0; i < nv.count; ++i)
                    out->normals.emplace_back(-component(nv, i, 0), component(nv, i, 1),
                                              component(nv, i, 2));
            } else {
                // One primitive without normals makes the whole mesh work its normals out again at
                // the end. The filler only keeps the arrays parallel until then.
                allNormals = false;
                out->normals.resize(out->positions.size(), Vec3(0, 1, 0));
            }
            // This resize and the one after the copy keep uvs as long as positions: this
            // primitive's uvs start at base, and without TEXCOORD_0 its vertices get zero.
            out->uvs.resize(base, Vec2(0));
            if (const int t = attr("TEXCOORD_0"); t >= 0) {
                const View tv = view(t, (where + " uvs").c_str());
                if (tv.components != 2 || tv.count != pos.count)
                    fail(where + ": uvs do not match the positions");
                for (size_t i = 0; i < tv.count; ++i)
                    out->uvs.emplace_back(component(tv, i, 0), component(tv, i, 1));
            }
            out->uvs.resize(out->positions.size(), Vec2(0));
            // White is filled in even when no primitive has had colours so far, so that a later
            // one that has them lines up with its own vertices.
            out->colors.resize(base, Color::white());
            if (const int c = attr("COLOR_0"); c >= 0) {
                const View cv = view(c, (where + " colours").c_str());
                if ((cv.components != 3 && cv.components != 4) || cv.count != pos.count)
                    fail(where + ": colours do not match the positions");
                anyColours = true;
                for (size_t i = 0; i < cv.count; ++i)
                    out->colors.emplace_back(component(cv, i, 0), component(cv, i, 1),
                                             component(cv, i, 2),
                                             cv.components == 4 ? component(cv, i, 3) : 1.f);
            }
            out->colors.resize(out->positions.size(), Color::white());
            Mesh::SubMesh sub;
            sub.first = static_cast<uint32_t>(out->indices.size());
            if (prim.indices >= 0) {
                const View iv = view(prim.indices, (where + " indices").c_str());
                if (iv.components != 1 || iv.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                    iv.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
                    iv.componentType == TINYGLTF_COMPONENT_TYPE_SHORT)
                    fail(where + ": indices must be unsigned whole numbers");
                if (iv.count % 3) fail(where + ": triangle indices must come in threes");
                for (size_t i = 0; i < iv.count; ++i) {
                    const uint32_t k = indexAt(iv, i);
                    // Checked against this primitive's own count before base is added, so an index
                    // cannot reach another primitive's vertices.
                    if (k >= pos.count)
                        fail(where + ": index " + std::to_string(k) + " is past the " +
                             std::to_string(pos.count) + " vertices");
                    out->indices.push_back(static_cast<uint32_t>(base + k));
                }
            } else {
                // Without indices, each run of three vertices is a face, so plain ascending
                // indices are written.
                if (pos.count % 3) fail(where + ": unindexed triangles must come in threes");
                for (size_t i = 0; i < pos.count; ++i)
                    out->indices.push_back(static_cast<uint32_t>(base + i));
            }
            // Mirroring x turns glTF's counter-clockwise faces into our clockwise ones only
            // once the winding is reversed too.
            for (size_t i = sub.first; i + 2 < out->indices.size(); i += 3)
                std::swap(out->indices[i + 1], out->indices[i + 2]);
            // Taken from what was really appended since sub.first, so it holds for indexed and
            // unindexed primitives alike.
            sub.count = static_cast<uint32_t>(out->indices.size()) - sub.first;
            out->submeshes.push_back(sub);
            MaterialPtr mat;
            if (prim.material >= 0) {
                if (prim.material >= static_cast<int>(materials_->size()))
                    fail(where + ": no material " + std::to_string(prim.material));
                mat = (*materials_)[prim.material];
            } else {
                // Made once and shared by all primitives without a material, in every model the
                // process loads; a change to it shows on all of them.
                static const MaterialPtr kDefault = [] {
                    auto m = std::make_shared<Material>();
                    m->name = "Default";
                    return m;
                }();
                mat = kDefault;
            }
            out->materials.push_back(mat);
        }
        // Colours that are only filler are dropped, as an empty list already means white.
        if (!anyColours) out->colors.clear();
        // Has to wait until all primitives are in, because it works from the finished triangles.
        if (!allNormals) out->recalculateNormals();
        // Stored only once complete; a failure above throws and leaves the entry null.
        meshes_[index] = out;
        return out;
    }

    // Adds a node and everything under it, depth first, and returns its number in model.nodes.
    // That is not the glTF number: if the only root is glTF node 2 with child 0, they become 0 and
    // 1. Parents come before their children.
    int addNode(ModelAsset& model, int index, int parent, std::vector<bool>& seen, int depth) {
        if (index < 0 || index >= static_cast<int>(g_.nodes.size()))
            fail("no node " + std::to_string(index));
        // A tree visits each node once. This stops loops, which would recurse without end, and
        // children shared by two parents.
        if (seen[index]) fail("node " + std::to_string(index) + " appears twice in the tree");
        if (depth > kMaxNodeDepth)
            fail("nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels");
        // Set before going into the children, so that a descendant naming this node again is
        // caught.
        seen[index] = true;
        const tinygltf::Node& gn = g_.nodes[index];
        ModelNode n;
        n.name = gn.name.empty() ? "Node" + std::to_string(index) : gn.name;
        n.parent = parent;
        Vec3 t(0), s(1);
        Quat r(1, 0, 0, 0);
        // A full matrix takes precedence over separate translation, rotation and scale. Skew and
        // perspective are split off and dropped, since a node's pose cannot hold them.
        if (gn.matrix.size() == 16) {
            Mat4 m;
            // glTF and glm both store matrices by column, so the numbers copy over in order.
            for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(gn.matrix[i]);
            Vec3 skew;
            Vec4 persp;
            if (!glm::decompose(m, s, r, t, skew, persp))
                fail("node '" + n.name + "': its matrix cannot be read");
        } else {
            if (gn.translation.size() == 3)
                t = Vec3(static_cast<float>(gn.translation[0]),
                         static_cast<float>(gn.translation[1]),
                         static_cast<float>(gn.translation[2]));
            // glTF stores a rotation as x, y, z, w, while Quat takes w first. Normalising allows
            // for files whose rotations are slightly off unit length.
            if (gn.rotation.size() == 4)
                r = glm::normalize(
                    Quat(static_cast<float>(gn.rotation[3]), static_cast<float>(gn.rotation[0]),
                         static_cast<float>(gn.rotation[1]), static_cast<float>(gn.rotation[2])));
            if (gn.scale.size() == 3)
                s = Vec3(static_cast<float>(gn.scale[0]), static_cast<float>(gn.scale[1]),
                         static_cast<float>(gn.scale[2]));
        }
        // NaN or infinite input comes through the steps above, so such a rotation is replaced by
        // none at all.
        if (!std::isfinite(r.w) || !std::isfinite(r.x) || !std::isfinite(r.y) ||
            !std::isfinite(r.z))
            r = Quat(1, 0, 0, 0);
        // Mirroring x: positions negate x, rotations keep x and negate y and z.
        n.position = Vec3(-t.x, t.y, t.z);
        // A turn of 90 degrees about y, (0.707, 0, 0.707, 0) with w first, becomes (0.707, 0,
        // -0.707, 0), the same turn seen in the mirror.
        n.rotation = Quat(r.w, r.x, -r.y, -r.z);
        // Scale along the axes is the same on both sides of the mirror.
        n.scale = s;
        if (gn.mesh >= 0) {
            if (gn.mesh >= static_cast<int>(g_.meshes.size()))
                fail("node '" + n.name + "': no mesh " + std::to_string(gn.mesh));
            n.mesh = mesh(gn.mesh);
        }
        // mesh() charged the mesh once when it was built; here it is charged for each node that
        // places it. mergedMesh copies vertices per node, so this also bounds the size of what it
        // can produce.
        if (n.mesh) {
            spend(placedVertices_, n.mesh->positions.size(), budget::kMeshVertices, "vertices");
            spend(placedIndices_, n.mesh->indices.size(), budget::kMeshIndices, "indices");
        }
        if (model.nodes.size() >= budget::kObjects)
            fail("has more than " + std::to_string(budget::kObjects) + " nodes (a model budget)");
        // The node is kept by number, not by reference: adding children grows model.nodes and may
        // move its elements.
        const int self = static_cast<int>(model.nodes.size());
        model.nodes.push_back(std::move(n));
        for (int c : gn.children) {
            // Taken in its own statement so that model.nodes[self] is looked up after the
            // recursion, when the vector has stopped moving.
            const int child = addNode(model, c, self, seen, depth + 1);
            model.nodes[self].children.push_back(child);
        }
        return self;
    }

  public:
    // Hands the waiting pictures to the current session's library and lists their names in the
    // model. Call it once, after read() has succeeded, because it moves the pictures out. A model
    // without pictures gets no library.
    void commit(ModelAsset& model) {
        if (pending_.empty()) return;
        const std::shared_ptr<TextureLibrary> library =
            Session::current().sharedPart<TextureLibrary>();
        // The model holds this weakly, so it does not keep the library alive after the session
        // lets go of it.
        model.textureLibrary = library;
        for (auto& [name, tex] : pending_) {
            model.textureNames.push_back(name);
            library->add(name, std::move(tex));
        }
    }
    // Set by read() and used by mesh(); it points into the model being built, so it is good only
    // while that model lives.
    const std::vector<MaterialPtr>* materials_ = nullptr;

  private:
    // Borrowed: the parsed model must outlive the Reader.
    const tinygltf::Model& g_;
    std::string name_;
    std::vector<std::string> textureNames_;
    // Name and pixels of each picture, held here until commit().
    std::vector<std::pair<std::string, TexturePtr>> pending_;
    // One entry per glTF mesh, null until mesh() builds it.
    std::vector<MeshPtr> meshes_;
    // Against the model budgets: the meshes built, and the meshes as the nodes place them.
    std::uint64_t vertices_ = 0, indices_ = 0, placedVertices_ = 0, placedIndices_ = 0;
};

}  // namespace

// Removes the pictures that commit() added. If the library has already gone, lock() gives null and
// nothing is left to do.
ModelAsset::~ModelAsset() {
    if (const std::shared_ptr<TextureLibrary> library = textureLibrary.lock())
        for (const std::string& t : textureNames) library->remove(t);
}

bool ModelAsset::meshesInUse() const {
    // A mesh held by nothing but this model counts its own holds only.
    std::map<const Mesh*, std::pair<const MeshPtr*, long>> holds;
    // Counts this model's own pointers to each mesh. holds keeps addresses of them, not copies,
    // since a copy would raise the very use count compared below.
    for (const ModelNode& n : nodes)
        if (n.mesh) {
            auto& h = holds[n.mesh.get()];
            h.first = &n.mesh;
            ++h.second;
        }
    for (const auto& [node, mesh] : merged_) {
        auto& h = holds[mesh.get()];
        h.first = &mesh;
        ++h.second;
    }
    // More pointers than the model's own means someone outside holds the mesh: one placed by four
    // nodes with a use count of 5 is in use.
    for (const auto& [mesh, h] : holds)
        if (h.first->use_count() > h.second) return true;
    return false;
}

// Names may repeat; the first in depth-first order wins. The pointer leads into nodes and is good
// while the model lives and nodes is unchanged.
const ModelNode* ModelAsset::find(std::string_view name) const {
    for (const ModelNode& n : nodes)
        if (n.name == name) return &n;
    return nullptr;
}

// Joins a node and all its descendants into one mesh in the node's own space. The result is kept
// in merged_, so later calls return the same shared mesh. `node` must be an element of this
// model's nodes, because its address is the key and its child numbers index that list.
MeshPtr ModelAsset::mergedMesh(const ModelNode& node) const {
    // A node without children needs no joining: its own mesh is returned uncopied, or null if it
    // has none.
    if (node.children.empty()) return node.mesh;
    if (auto it = merged_.find(&node); it != merged_.end()) return it->second;
    auto out = std::make_shared<Mesh>();
    out->name = node.name;
    bool colours = false;
    // A std::function rather than a plain lambda, so that it can call itself by name.
    std::function<void(const ModelNode&, const Mat4&)> add = [&](const ModelNode& n,
                                                                 const Mat4& m) {
        if (const Mesh* src = n.mesh.get()) {
            // Normals need the inverse transpose to stay square to a surface that is scaled
            // unevenly. With scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before it
            // is brought back to length 1.
            const Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
            const uint32_t base = static_cast<uint32_t>(out->positions.size());
            for (size_t i = 0; i < src->positions.size(); ++i) {
                out->positions.push_back(Vec3(m * Vec4(src->positions[i], 1)));
                const Vec3 nn = nm * (i < src->normals.size() ? src->normals[i] : Vec3(0, 1, 0));
                // Dividing by a length near 0 would give useless values, so such a normal points
                // up instead. A NaN length also fails this comparison and ends up the same way.
                out->normals.push_back(glm::length(nn) > 1e-12f ? glm::normalize(nn)
                                                                : Vec3(0, 1, 0));
                out->uvs.push_back(i < src->uvs.size() ? src->uvs[i] : Vec2(0));
                out->colors.push_back(i < src->colors.size() ? src->colors[i] : Color::white());
            }
            // One coloured mesh is enough to keep the colours of all; vertices from the others are
            // white.
            colours = colours || !src->colors.empty();
            // Going by submeshes reaches every index, because Reader adds indices only as part of
            // a submesh.
            for (size_t s = 0; s < src->submeshes.size(); ++s) {
                const Mesh::SubMesh& sm = src->submeshes[s];
                Mesh::SubMesh d{static_cast<uint32_t>(out->indices.size()), sm.count};
                // Source indices count from the source's own first vertex, so base moves them to
                // where its vertices were appended.
                for (uint32_t i = 0; i < sm.count; ++i)
                    out->indices.push_back(base + src->indices[sm.first + i]);
                out->submeshes.push_back(d);
                // Adds one entry per submesh even when it is null, which keeps the two lists
                // paired.
                out->materials.push_back(s < src->materials.size() ? src->materials[s] : nullptr);
            }
        }
        for (int c : n.children) {
            const ModelNode& k = nodes[c];
            // Read from the right: the child's scale is applied first, then its rotation, then its
            // position, then everything above it.
            add(k, m * glm::translate(Mat4(1), k.position) * glm::mat4_cast(k.rotation) *
                       glm::scale(Mat4(1), k.scale));
        }
    };
    // Starting from identity leaves out the node's own pose, so whoever places the mesh still has
    // to apply it.
    add(node, Mat4(1));
    if (!colours) out->colors.clear();
    merged_.emplace(&node, out);
    return out;
}

namespace {

// The common last step for models from files and from memory. On failure it returns null, with the
// name and the reason in error.
ModelPtr loadModelBytes(const uint8_t* data, size_t size, const std::string& name,
                        const UriAccess& access, std::string& error) {
    auto bad = [&](const std::string& why) {
        error = name + ": " + why;
        return ModelPtr();
    };
    if (size > kMaxFileBytes) return bad("larger than 64 MiB");
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    if (binary) {
        // A binary file opens with a 12-byte header and an 8-byte chunk header. The JSON length is
        // therefore at byte 12 and its text at byte 20. This check also keeps size - 20 below from
        // wrapping.
        if (size < 20) return bad("not a whole glTF binary file");
        const uint32_t jsonLength = readU32(data + 12);
        if (jsonLength > size - 20) return bad("its JSON chunk runs past the end of the file");
        // Has to come before the loader runs, since the parser recurses once per level.
        if (!jsonDepthOk(reinterpret_cast<const char*>(data + 20), jsonLength))
            return bad("its JSON nests too deeply");
    } else if (!jsonDepthOk(reinterpret_cast<const char*>(data), size)) {
        return bad("its JSON nests too deeply");
    }
    tinygltf::TinyGLTF loader;
    PictureBudget pictures;
    // One PictureBudget is passed for every picture of this load, so they all draw on the same
    // one.
    loader.SetImageLoader(&loadBudgetedPicture, &pictures);
    // The null is the callback for writing files, which loading does not use. The cast only fits
    // the void pointer's type; readUri takes it back as const.
    loader.SetFsCallbacks(
        {&uriExists, &uriAsIs, &readUri, nullptr, const_cast<UriAccess*>(&access)});
    tinygltf::Model g;
    std::string err, warn;
    const std::string baseDir;  // names are resolved by readUri, against the model's folder
    bool ok = false;
    try {
        // The size fits in unsigned because it was limited to 64 MiB above.
        ok = binary
                 ? loader.LoadBinaryFromMemory(&g, &err, &warn, data, static_cast<unsigned>(size),
                                               baseDir)
                 : loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(data),
                                              static_cast<unsigned>(size), baseDir);
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // The loader can fail without a message, so a general one stands in.
        return bad(err.empty() ? "not a glTF 2.0 file" : err);
    }
    try {
        Reader reader(g, name);
        ModelPtr model = reader.read();
        // Runs only after the whole model has been read: if read() throws, the library has
        // received nothing.
        reader.commit(*model);
        return model;
    } catch (const std::exception& e) {
        return bad(e.what());
    }
}

ModelPtr loadModelAt(const fs::path& file, const fs::path& root, const std::string& name,
                     std::string& error) {
    std::string bytes;
    // A file that is too large gets the same wording here as in loadModelBytes, whichever check
    // meets it first.
    if (const std::error_code ec = readRegularFile(file, bytes, kMaxFileBytes)) {
        error =
            name + ": " +
            (ec == std::errc::file_too_large ? std::string("larger than 64 MiB") : ec.message());
        return nullptr;
    }
    // For root "assets" and file "assets/cars/red.gltf" this gives "cars", the folder that names
    // inside the model start from.
    UriAccess access{root, file.parent_path().lexically_relative(root)};
    return loadModelBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name,
                          access, error);
}

}  // namespace

// With no root given, the model must carry its own buffers and pictures; a reference to another
// file makes loading fail.
ModelPtr loadModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                             std::string& error) {
    return loadModelBytes(data, size, name, UriAccess{}, error);
}

// Takes the file's own folder as root, so the files it names must lie there or below. A bare
// "car.glb" has no parent path and uses ".". Nothing is remembered: each call loads a new model.
ModelPtr loadModel(const std::string& file, std::string& error) {
    const fs::path dir = fs::path(file).parent_path();
    return loadModelAt(file, dir.empty() ? fs::path(".") : dir, file, error);
}

ModelLibrary& ModelLibrary::current() {
    return Session::current().part<ModelLibrary>();
}

// Listed in search order, with the scene's own folder last and only when there is one.
std::vector<fs::path> ModelLibrary::dataFolders(const fs::path& sceneDir) {
    std::vector<fs::path> roots{fs::path("assets")};
#ifdef GS_ASSET_DIR
    roots.emplace_back(GS_ASSET_DIR);
#endif
    if (!sceneDir.empty()) roots.push_back(sceneDir);
    return roots;
}

// Uses two maps: byName_ leads from scene folder and name to a resolved file, and byPath_ from
// that file to its model. Different names for one file thus share a model.
ModelPtr ModelLibrary::get(const std::string& assetPath, std::string& error,
                           const fs::path& sceneDir) {
    // A name a scene of this folder has already loaded is answered from memory: no file is
    // looked at or opened, so nothing planted since can be reached through it. Any other name
    // is resolved by the rules of data_path.h, each time.
    std::string key = sceneDir.string();
    // A zero character cannot occur in a path, so folder "a" with name "bc" and folder "ab" with
    // name "c" give different keys.
    key += '\0';
    key += assetPath;
    if (auto named = byName_.find(key); named != byName_.end()) {
        if (auto it = byPath_.find(named->second); it != byPath_.end()) return it->second;
        byName_.erase(named);  // dropped since
    }
    std::string why;
    fs::path root;
    const fs::path file = resolveDataFile(assetPath, dataFolders(sceneDir), why, &root);
    if (file.empty()) {
        // This comparison depends on the exact wording that resolveDataFile gives; if that text
        // changes, its own reason is shown instead.
        error = assetPath + ": " +
                (why == "no such file in the game's data folders" ? "no such model file" : why);
        return nullptr;
    }
    // Already loaded under another name: only the new name is added, and the model keeps the path
    // it was first loaded by.
    if (auto it = byPath_.find(file.string()); it != byPath_.end()) {
        byName_.emplace(std::move(key), file.string());
        return it->second;
    }
    ModelPtr model = loadModelAt(file, root, assetPath, error);  // named as the scene wrote it
    // A failure is not remembered, so the next request for this name tries the file again.
    if (!model) return nullptr;
    model->path = assetPath;
    byPath_.emplace(file.string(), model);
    byName_.emplace(std::move(key), file.string());
    return model;
}

void ModelLibrary::dropUnused() {
    for (auto it = byPath_.begin(); it != byPath_.end();) {
        // A use count of 1 is the library's own pointer. Objects may still hold the model's meshes
        // after letting go of the model itself, so those are asked about too. Erasing the last
        // pointer runs the destructor, which also takes the pictures away.
        if (it->second.use_count() > 1 || it->second->meshesInUse())
            ++it;
        else
            it = byPath_.erase(it);
    }
    // Done after the models, so that no name is left leading to one just dropped.
    std::erase_if(byName_, [&](const auto& named) { return !byPath_.count(named.second); });
}

}  // namespace engine
