// Model: puts a model file's node tree under its object as child objects.
//
// On creation each top node of the model (asset path, see ModelAsset) becomes a child object
// of the same name with the node's pose, a MeshHolder with the node's mesh and a MeshRenderer
// with the model's materials; nodes under it become its children likewise. So named nodes
// (wheels, lights, doors) are objects that game code and animation can move by path. A child
// of that name that the scene already has is kept where the scene put it and takes the node's
// mesh (unless it holds one of its own) and the node's children. The asset path is read as
// ModelLibrary reads it (the asset folder, then the scene's own folder). A file that cannot be read is
// a scene error naming the object and the file; the object stays without the model.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace engine {

class ModelAsset;
struct ModelNode;

class Model : public Component {
public:
    std::string asset;
    // The folder of the scene file that holds it, where the model may also be (set on loading).
    std::filesystem::path sceneDir;

    void onCreate() override;
    bool built() const { return built_; }

private:
    void place(const ModelAsset& model, const std::vector<int>& nodes, SceneObject& parent);
    bool built_ = false;
};

}  // namespace engine
