// Model reader under fuzzing: the bytes are read as a glTF file (binary or text). A refusal
// must name the file; a model that is read must hold only meshes whose indices stay inside
// their vertex lists and whose submeshes stay inside their indices, all the way down the
// node tree, and must leave no texture behind once it is gone. An input that starts "GSX1" is
// a recipe for a model of large counts (large_models.h): a few bytes make a file of many
// nodes, primitives or pictures, which the model budgets must refuse or bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/large_models.h"
#include "platform/render/model_asset.h"
#include "platform/render/texture_library.h"

namespace {

[[noreturn]] void failed(const char* what, const std::string& detail) {
    std::fprintf(stderr, "model fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void check(const engine::Mesh& m, const std::string& where) {
    for (uint32_t i : m.indices)
        if (i >= m.positions.size()) failed("an index past the vertices", where);
    if (m.normals.size() != m.positions.size()) failed("normals out of step", where);
    if (!m.colors.empty() && m.colors.size() != m.positions.size()) failed("colours out of step", where);
    for (const auto& s : m.submeshes)
        if (s.first + static_cast<uint64_t>(s.count) > m.indices.size()) failed("a submesh past its indices", where);
    if (m.materials.size() != m.submeshes.size()) failed("a submesh without a material", where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> made;
    if (large_models::isRecipe(data, size)) {
        made = large_models::glb(large_models::fromRecipe(data));
        data = made.data();
        size = made.size();
    }
    const size_t before = engine::TextureLibrary::global().size();
    {
        std::string error;
        engine::ModelPtr model = engine::loadModelFromMemory(data, size, "fuzz.glb", error);
        if (!model) {
            if (error.rfind("fuzz.glb: ", 0) != 0) failed("a refusal that does not name the file", error);
        } else {
            for (const engine::ModelNode& n : model->nodes) {
                if (n.mesh) check(*n.mesh, n.name);
                for (int c : n.children)
                    if (c < 0 || static_cast<size_t>(c) >= model->nodes.size()) failed("a child outside the tree", n.name);
                if (engine::MeshPtr merged = model->mergedMesh(n)) check(*merged, n.name + " (merged)");
            }
            for (const std::string& t : model->textureNames)
                if (!engine::TextureLibrary::global().find(t)) failed("a texture named but not held", t);
        }
    }
    // Every picture a model put in the library left with it.
    if (engine::TextureLibrary::global().size() != before) failed("textures left behind", "");
    return 0;
}
