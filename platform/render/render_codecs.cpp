/*
 * Converts mesh and material values between scene JSON and shared objects. The mesh reader chooses
 * a form by JSON type and then by which key is present, and passes objects on to a helper for
 * primitives, model nodes or raw data. Problems go to the LoadContext, whose field path is
 * lengthened around a nested read and put back afterwards, so that a message names the key at
 * fault. The same context carries the running vertex total that primitives and model meshes are
 * charged to.
 */
#include "platform/render/render_codecs.h"

#include <cstdint>
#include <filesystem>

#include "platform/core/scene_budget.h"
#include "platform/render/model_asset.h"
#include "platform/render/primitives.h"

namespace engine {

namespace {

// A missing key quietly gives the fallback. The field path must be put back after the read, or
// errors in later keys would be reported under this one.
float number(const json& j, const char* key, float fallback, LoadContext& c) {
    if (!j.contains(key)) return fallback;
    float v = fallback;
    const std::string outer = c.field;
    c.field = outer + "." + key;
    readField(j[key], v, c);
    c.field = outer;
    return v;
}

// A primitive's subdivision count: a scene may ask for finer meshes, but a count outside
// [lo, hi] is an error, so a bad file can never make us build a mesh of unbounded size.
int count(const json& j, const char* key, int fallback, int lo, int hi, LoadContext& c) {
    const float v = number(j, key, static_cast<float>(fallback), c);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well. It has to come before the cast below, since converting a float that does not fit an
    // int is undefined.
    if (!(v >= static_cast<float>(lo) && v <= static_cast<float>(hi))) {
        const std::string outer = c.field;
        c.field = outer + "." + key;
        c.fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        c.field = outer;
        return fallback;
    }
    return static_cast<int>(v);
}

// Upper limit for divisions, segments and rings alike. At the limit a plane or sphere is charged
// 513 * 513 = 263169 vertices.
constexpr int kMaxSegments = 512;

// Counts a primitive's vertices against the scene's budget before it is built; false (with
// an error) when the scene's generated meshes would pass it.
bool spendVertices(std::uint64_t vertices, const char* kind, LoadContext& c) {
    // The total grows even when the request is refused, so once it has passed the budget it stays
    // past it and later calls return false too. Remembering the state before the addition lets
    // only the call that crosses the line report an error.
    const bool wasWithin = c.meshVertices <= budget::kMeshVertices;
    c.meshVertices += vertices;
    if (c.meshVertices <= budget::kMeshVertices) return true;
    if (wasWithin)  // one error is enough; later primitives are not built either
        c.fail("the scene's generated meshes would hold more than " +
               std::to_string(budget::kMeshVertices) + " vertices with this " + kind + " (" +
               std::to_string(vertices) + "; a scene budget)");
    return false;
}

// Each known kind reads its parameters, charges its vertices and only then builds, so a refused
// mesh is never allocated. The vertex formulas here must stay in step with what the builders in
// primitives produce.
MeshPtr primitiveFromObject(const json& j, LoadContext& c) {
    std::string kind;
    readField(j["primitive"], kind, c);
    using V = std::uint64_t;
    if (kind == "box" || kind == "cube") {
        Vec3 size(1);
        if (j.contains("size")) readField(j["size"], size, c);
        if (!spendVertices(24, "box", c)) return nullptr;
        return primitives::box(size);
    }
    if (kind == "plane") {
        const float w = number(j, "width", 10, c), d = number(j, "depth", 10, c);
        const int n = count(j, "divisions", 10, 1, kMaxSegments, c);
        // n divisions need n + 1 points along a side, so the default 10 is charged 11 * 11 = 121.
        // Widening to 64 bits happens before the multiplication.
        if (!spendVertices(V(n + 1) * V(n + 1), "plane", c)) return nullptr;
        return primitives::plane(w, d, n);
    }
    if (kind == "quad") {
        const float w = number(j, "width", 1, c), h = number(j, "height", 1, c);
        if (!spendVertices(4, "quad", c)) return nullptr;
        return primitives::quad(w, h);
    }
    if (kind == "cylinder" || kind == "wheel") {
        // A wheel shares this branch but has its own default sizes, and its length is read from
        // "width" where a cylinder uses "height".
        const bool wheel = kind == "wheel";
        const float r = number(j, "radius", wheel ? 0.35f : 0.5f, c);
        const float len = number(j, wheel ? "width" : "height", wheel ? 0.25f : 2, c);
        const int s = count(j, "segments", 24, 3, kMaxSegments, c);
        // With the default 24 segments the charge is 4 * 24 + 6 = 102 vertices.
        if (!spendVertices(4 * V(s) + 6, wheel ? "wheel" : "cylinder", c)) return nullptr;
        return wheel ? primitives::wheel(r, len, s) : primitives::cylinder(r, len, s);
    }
    if (kind == "sphere") {
        const float r = number(j, "radius", 0.5f, c);
        const int s = count(j, "segments", 24, 3, kMaxSegments, c);
        const int rings = count(j, "rings", 16, 2, kMaxSegments, c);
        // The defaults, 24 segments and 16 rings, are charged 25 * 17 = 425 vertices.
        if (!spendVertices(V(s + 1) * V(rings + 1), "sphere", c)) return nullptr;
        return primitives::sphere(r, s, rings);
    }
    c.fail("unknown primitive '" + kind + "'");
    return nullptr;
}

// Positions have to be read first, because the indices are checked against their count.
MeshPtr meshFromData(const json& j, LoadContext& c) {
    auto m = std::make_shared<Mesh>();
    readField(j["positions"], m->positions, c);
    if (j.contains("normals")) readField(j["normals"], m->normals, c);
    if (j.contains("uvs")) readField(j["uvs"], m->uvs, c);
    if (j.contains("indices")) {
        // Read as signed numbers so that a negative index can be recognised and quoted in the
        // error before the conversion to uint32_t. With 8 positions, 0 to 7 pass and 8 is refused.
        std::vector<int> idx;
        readField(j["indices"], idx, c);
        for (int i : idx) {
            if (i < 0 || static_cast<size_t>(i) >= m->positions.size()) {
                c.fail("mesh index " + std::to_string(i) + " is outside the vertex list");
                return nullptr;
            }
            m->indices.push_back(static_cast<uint32_t>(i));
        }
        if (m->indices.size() % 3 != 0) c.fail("mesh indices must come in threes");
    }
    if (j.contains("name")) readField(j["name"], m->name, c);
    // Normals from the file are kept only when there is exactly one per position; absent ones, or
    // a list of another length, are replaced by calculated ones.
    if (m->normals.size() != m->positions.size()) m->recalculateNormals();
    return m;
}

// {"model": "models/car.glb", "node": "Body"}: the node's mesh with everything under it.
MeshPtr meshFromModel(const json& j, LoadContext& c) {
    std::string path, node;
    readField(j["model"], path, c);
    if (j.contains("node")) readField(j["node"], node, c);
    // Goes through all keys before giving up, so that several misspelt ones are reported in one
    // load.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "model" && it.key() != "node") c.fail("unknown key '" + it.key() + "' (expected model, node)");
    if (!c.ok()) return nullptr;
    std::string error;
    const ModelPtr model = ModelLibrary::global().get(path, error, std::filesystem::path(c.file).parent_path());
    if (!model) {
        c.fail(error);
        return nullptr;
    }
    // A named node is looked up in the model. Without a name the model must have exactly one root;
    // none or several leave n null after an error, since there would be no single obvious choice.
    const ModelNode* n = nullptr;
    if (!node.empty()) {
        n = model->find(node);
        if (!n) c.fail("model '" + path + "' has no node '" + node + "'");
    } else if (model->roots.size() == 1) {
        n = &model->nodes[model->roots.front()];
    } else {
        c.fail("model '" + path + "' has " + std::to_string(model->roots.size()) + " top nodes: name one with \"node\"");
    }
    if (!n) return nullptr;
    MeshPtr m = model->mergedMesh(*n);
    // Meshes are recognised by address, so a node used by two objects is charged once only if
    // mergedMesh hands out the same object both times.
    if (!m) c.fail("node '" + node + "' of model '" + path + "' has no mesh");
    else if (c.countedMeshes.insert(m.get()).second && !spendVertices(m->positions.size(), "model's mesh", c))
        return nullptr;  // (a mesh shared by several objects is held, and counted, once)
    return m;
}

}  // namespace

// The order of the key tests matters when an object holds several of them: "primitive" wins over
// "model", and "model" over "positions". An unknown name leaves v null, while a value of the wrong
// type leaves v as it was.
void FieldCodec<MeshPtr>::read(const json& j, MeshPtr& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
    } else if (j.is_string()) {
        const std::string name = j.get<std::string>();
        v = primitives::primitive(name);
        if (!v) c.fail("unknown mesh '" + name + "'");
    } else if (j.is_object() && j.contains("primitive")) {
        v = primitiveFromObject(j, c);
    } else if (j.is_object() && j.contains("model")) {
        v = meshFromModel(j, c);
    } else if (j.is_object() && j.contains("positions")) {
        v = meshFromData(j, c);
    } else {
        c.fail(std::string("expected a mesh name or object, got ") + jsonTypeName(j));
    }
}

json FieldCodec<MeshPtr>::write(const MeshPtr& v) {
    if (!v) return nullptr;
    // The name alone is enough only if looking it up gives this very object. A resized box that is
    // still called "box" fails the pointer comparison and is written as data; otherwise it would
    // come back as the standard one.
    if (!v->name.empty() && primitives::primitive(v->name) == v) return v->name;
    // Any other mesh (sized primitives, meshes made or deformed at run time) is written as
    // its data, in the form read above, so a written scene reads back.
    json out = json::object();
    if (!v->name.empty()) out["name"] = v->name;
    out["positions"] = writeField(v->positions);
    if (!v->normals.empty()) out["normals"] = writeField(v->normals);
    if (!v->uvs.empty()) out["uvs"] = writeField(v->uvs);
    if (!v->indices.empty()) {
        std::vector<int> idx(v->indices.begin(), v->indices.end());
        out["indices"] = std::move(idx);
    }
    return out;
}

void FieldCodec<MaterialPtr>::read(const json& j, MaterialPtr& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        // Materials defined during this load are searched before the global library, so a scene's
        // own definition wins over a library material of the same name.
        v = c.definedAs<Material>("material", name);
        if (!v) v = MaterialLibrary::global().find(name);
        if (!v) c.fail("unknown material '" + name + "'");
        return;
    }
    if (!j.is_object()) return c.fail(std::string("expected a material name or object, got ") + jsonTypeName(j));
    // Starts from the defaults of Material, so a key that is left out keeps its default.
    auto m = std::make_shared<Material>();
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Built from outer each time rather than appended to, so the paths of successive keys do
        // not pile up and one restore after the loop is enough, even after the continue below.
        c.field = outer + "." + it.key();
        const std::string& k = it.key();
        if (k == "name") readField(it.value(), m->name, c);
        else if (k == "shader") readField(it.value(), m->shader, c);
        else if (k == "color") readField(it.value(), m->color, c);
        else if (k == "texture") readField(it.value(), m->mainTexture, c);
        else if (k == "offset") readField(it.value(), m->mainTextureOffset, c);
        else if (k == "scale") readField(it.value(), m->mainTextureScale, c);
        else if (k == "keywords") {
            std::vector<std::string> kw;
            readField(it.value(), kw, c);
            m->keywords.insert(kw.begin(), kw.end());
        } else if (k == "colors" || k == "floats") {
            if (!it.value().is_object()) {
                c.fail("expected an object of named values");
                continue;
            }
            for (auto p = it.value().begin(); p != it.value().end(); ++p) {
                c.field = outer + "." + k + "." + p.key();
                if (k == "colors") {
                    Color col;
                    readField(p.value(), col, c);
                    m->setColor(p.key(), col);
                } else {
                    float f = 0;
                    readField(p.value(), f, c);
                    m->setFloat(p.key(), f);
                }
            }
        } else {
            c.fail("unknown material field (expected name, shader, color, texture, offset, scale, keywords, colors, floats)");
        }
    }
    c.field = outer;
    // Published only after its fields are read. Depending on registerAssets the name goes to the
    // global library or just to this load's definitions; a material without a name is reachable
    // only through v.
    if (!m->name.empty()) {
        if (c.registerAssets)
            MaterialLibrary::global().add(m);
        else
            c.define("material", m->name, m);
    }
    v = m;
}

// Uses the same keys as the reader above. Name, shader and color are written every time; the rest
// only when not empty, or when offset differs from 0 or scale from 1. An empty name is harmless,
// as the reader treats it as no name.
json materialToJson(const Material& m) {
    json out = {{"name", m.name}, {"shader", m.shader}, {"color", writeField(m.color)}};
    if (!m.mainTexture.empty()) out["texture"] = m.mainTexture;
    if (m.mainTextureOffset != Vec2(0)) out["offset"] = writeField(m.mainTextureOffset);
    if (m.mainTextureScale != Vec2(1)) out["scale"] = writeField(m.mainTextureScale);
    if (!m.keywords.empty()) out["keywords"] = json(std::vector<std::string>(m.keywords.begin(), m.keywords.end()));
    if (!m.colors.empty()) {
        json cols = json::object();
        for (const auto& [k, col] : m.colors) cols[k] = writeField(col);
        out["colors"] = cols;
    }
    if (!m.floats.empty()) {
        json fl = json::object();
        for (const auto& [k, f] : m.floats) fl[k] = f;
        out["floats"] = fl;
    }
    return out;
}

// Writes the whole material even if it came from a library, and a null pointer as JSON null, which
// the reader turns back into a null pointer.
json FieldCodec<MaterialPtr>::write(const MaterialPtr& v) { return v ? materialToJson(*v) : json(nullptr); }

}  // namespace engine
