#include "platform/render/model.h"

#include <string_view>
#include <unordered_map>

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
    const ModelPtr model = ModelLibrary::global().get(asset, error, sceneDir);
    if (!model) throw SceneError(error);
    place(*model, model->roots, object());
}

void Model::place(const ModelAsset& model, const std::vector<int>& nodes, SceneObject& parent) {
    // The parent's children by name, looked up once per parent rather than once per node: a
    // model of many nodes places in linear time.
    std::unordered_map<std::string_view, SceneObject*> byName;
    for (size_t i = 0; i < parent.childCount(); ++i)
        if (SceneObject* c = parent.child(i)) byName.try_emplace(c->name(), c);
    for (int index : nodes) {
        const ModelNode& node = model.nodes[index];
        SceneObject* o = nullptr;
        if (node.name.find('/') == std::string::npos)
            if (auto it = byName.find(node.name); it != byName.end()) o = it->second;
        if (!o) {
            o = &engine().createObject(node.name, &parent);
            o->setLocalPosition(node.position);
            o->setLocalRotation(node.rotation);
            o->setLocalScale(node.scale);
            byName.try_emplace(o->name(), o);
        }
        if (node.mesh && !o->getComponent<MeshHolder>()) {
            o->addComponent<MeshHolder>().setMesh(node.mesh);
            if (!o->getComponent<MeshRenderer>()) o->addComponent<MeshRenderer>();
        }
        if (!node.children.empty()) place(model, node.children, *o);
    }
}

}  // namespace engine
