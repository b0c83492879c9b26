// Procedural meshes: the shapes the scenes are built from until real models arrive.
//
// Sizes are in metres, centred on the origin; cylinders and wheels run along their local
// axis (cylinder: y, wheel: x, so a wheel rolls about its right axis). primitive(name) hands
// out one shared mesh per name ("box"/"cube", "plane", "quad", "cylinder", "sphere",
// "wheel", "blob") at unit size; nullptr for an unknown name.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/mesh.h"

namespace engine::primitives {

MeshPtr box(Vec3 size = {1, 1, 1});
MeshPtr plane(float width = 10, float depth = 10,
              int divisions = 10);                // in the xz plane, facing +y
MeshPtr quad(float width = 1, float height = 1);  // in the xy plane, facing -z
MeshPtr cylinder(float radius = 0.5f, float height = 2, int segments = 24);
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);
MeshPtr wheel(float radius = 0.35f, float width = 0.25f, int segments = 24);
// A flat disc of diameter 1 facing +y whose vertex alpha falls from 1 at the middle to 0 at
// the rim: drawn black and transparent, the soft shadow under a car or a person.
MeshPtr blob(int segments = 16);

MeshPtr primitive(std::string_view name);
std::vector<std::string_view> primitiveNames();

}  // namespace engine::primitives
