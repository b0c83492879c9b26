#include "platform/render/model.h"

#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_asset.h"

namespace engine {

void Model::onCreate() {
    // A copy of an object whose model is already in place copies the children too.
    if (built_ || asset.empty()) return;
    built_ = true;
    std::string error;
    const ModelPtr model = ModelLibrary::current().get(asset, error);
    if (!model) throw SceneError(error);
    for (int r : model->roots) place(*model, model->nodes[r], object());
}

void Model::place(const ModelAsset& model, const ModelNode& node, SceneObject& parent) {
    SceneObject* o = parent.find(node.name);
    if (node.name.find('/') != std::string::npos) o = nullptr;
    if (!o) {
        o = &engine().createObject(node.name, &parent);
        o->setLocalPosition(node.position);
        o->setLocalRotation(node.rotation);
        o->setLocalScale(node.scale);
    }
    if (node.mesh && !o->getComponent<MeshHolder>()) {
        o->addComponent<MeshHolder>().setMesh(node.mesh);
        if (!o->getComponent<MeshRenderer>()) o->addComponent<MeshRenderer>();
    }
    for (int c : node.children) place(model, model.nodes[c], *o);
}

}  // namespace engine
