// Models: node trees of meshes and materials read from glTF 2.0 files (.glb, or .gltf).
//
// loadModel() reads a whole file at once and either returns a complete model or fails with a
// message that names the file: a broken buffer, an accessor outside its buffer, an index past
// the vertex list, a texture that cannot be read. Nothing of a broken file is kept.
//
// What is read: the default scene's node tree (names, translation/rotation/scale or matrix),
// triangle meshes with positions, normals (worked out when missing), the first uv set and
// colour set; materials with their base colour factor and texture, emissive factor (the
// "_EMISSION" keyword with "_EmissionColor"), alpha blending (a transparent shader) and the
// unlit extension. glTF's frame is right-handed; ours is left-handed (x right, y up, z
// forward), so x is mirrored on the way in: a model whose front faces glTF's +z faces our +z.
//
// Budgets (platform/core/scene_budget.h): a model whose nodes' meshes together hold more than
// kMeshVertices vertices or kMeshIndices indices, whose pictures together hold more than
// kModelPicturePixels pixels (known from each picture's header, before it is decoded), or
// that has more than kObjects nodes is refused, the file and the budget named. An accessor
// never counts more elements than the bytes of its buffer view hold.
//
// The ModelLibrary caches models by the file they were read from. A model's path is read
// against the game's data folders in turn: the asset folder (`assets/` in the working
// directory, then the source tree's) and the scene's own folder. Only files inside them are
// read, and so are the buffers and pictures a model names (against the model's folder, inside
// the data folder it was found in): absolute paths, ".." leading out, symbolic links pointing
// out and anything but regular files are refused, the rule named (platform/core/data_path.h).
// dropUnused() forgets the models no scene uses any more, with their textures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture_library.h"

namespace engine {

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    MeshPtr mesh;  // nullptr for a node without a mesh
};

class ModelAsset {
  public:
    std::string path;
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // the default scene's top nodes
    std::vector<MaterialPtr> materials;
    std::vector<std::string> textureNames;         // in the TextureLibrary while the model lives
    std::weak_ptr<TextureLibrary> textureLibrary;  // the session's the names went into
    // The vertices of every node's mesh, a mesh counted once for each node that places it
    // (what the model adds to a scene's vertex budget).
    std::uint64_t vertexCount = 0;

    ModelAsset() = default;
    ModelAsset(const ModelAsset&) = delete;
    ModelAsset& operator=(const ModelAsset&) = delete;
    ~ModelAsset();

    // The first node of that name (depth-first from the roots); nullptr when none.
    const ModelNode* find(std::string_view name) const;
    // Every mesh of the node and the nodes under it in one mesh, in the node's own frame.
    // Made once per node and shared.
    MeshPtr mergedMesh(const ModelNode& node) const;
    // True while anything outside the model holds one of its meshes.
    bool meshesInUse() const;

  private:
    mutable std::map<const ModelNode*, MeshPtr> merged_;
};

using ModelPtr = std::shared_ptr<ModelAsset>;

// Reads a model from a file's bytes; `name` is used in messages and texture names. It reads no
// other file (a buffer or picture it names by path is refused).
ModelPtr loadModelFromMemory(const uint8_t* data, size_t size, const std::string& name,
                             std::string& error);
// Reads a model file; the files it names are read only from inside the file's own folder.
ModelPtr loadModel(const std::string& file, std::string& error);

class ModelLibrary {
  public:
    // The current session's library (a part of engine::Session).
    static ModelLibrary& current();
    // The model at an asset path, loaded on first use; nullptr with the reason on a failure.
    // `sceneDir`: the folder of the scene that names it (empty: the asset folder only).
    ModelPtr get(const std::string& assetPath, std::string& error,
                 const std::filesystem::path& sceneDir = {});
    // The folders a model path is read against, in order.
    static std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& sceneDir);
    void dropUnused();
    void clear() {
        byPath_.clear();
        byName_.clear();
    }
    size_t size() const { return byPath_.size(); }

  private:
    std::map<std::string, ModelPtr, std::less<>> byPath_;     // by the file, every link resolved
    std::map<std::string, std::string, std::less<>> byName_;  // scene folder + name -> file
};

}  // namespace engine
