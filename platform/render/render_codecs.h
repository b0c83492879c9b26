// Scene-file values for meshes and materials.
//
// A mesh is a primitive's name ("box") or an object: {"primitive": "box", "size": [x,y,z]},
// {"primitive": "cylinder", "radius": r, "height": h}, ... or explicit data
// {"positions": [[x,y,z],...], "indices": [...], "uvs": [...]}, or a node of a model file,
// {"model": "models/car.glb", "node": "Body"} (the node with the nodes under it; "node" may be
// left out when the model has one top node). A model's mesh brings its materials: a
// MeshRenderer with an empty material list draws it with them.
// A material is the name of a library material ("BrakeLight"), or written inline:
// {"name": "...", "shader": "...", "color": [...], "keywords": [...], "colors": {"_EmissionColor":
// [...]},
//  "floats": {...}, "texture": "...", "offset": [u,v], "scale": [u,v]}; an inline material
// with a name joins the library, so later mentions of the name share it.
#pragma once

#include "platform/core/registry_builder.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

template <>
struct FieldCodec<MeshPtr> {
    static void read(const json& j, MeshPtr& v, LoadContext& c);
    static json write(const MeshPtr& v);
};

template <>
struct FieldCodec<MaterialPtr> {
    static void read(const json& j, MaterialPtr& v, LoadContext& c);
    static json write(const MaterialPtr& v);
};

json materialToJson(const Material& m);

}  // namespace engine
