// Meshes: vertex data shared by renderers, mesh holders and mesh colliders.
//
// A Mesh is an asset held by std::shared_ptr: every object that names the same mesh shares
// it until one asks for its own instance (MeshHolder::instanceMesh). Positions, normals, uvs
// and colours run parallel (uvs and colours may be empty: zero and white); indices are
// triangles (three per face) into them. A mesh read from a model is cut into submeshes, runs of
// indices each drawn with its own material, and brings those materials along: a renderer
// without materials of its own draws the mesh with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/render/material.h"

namespace engine {

// Axis-aligned box: centre and half-size.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    static Bounds fromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    void encapsulate(Vec3 p);
    bool contains(Vec3 p) const;
    // The world box around this local box under a transform (its eight corners).
    Bounds transformed(const Mat4& m) const;
};

class Mesh {
  public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    // Runs of indices drawn with material i (empty: all indices with the first material).
    struct SubMesh {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<SubMesh> submeshes;
    std::vector<MaterialPtr> materials;  // the model's materials, one per submesh

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    // Bounds of the positions (empty mesh: a zero box at the origin).
    Bounds bounds() const;
    // Smooth normals from the triangles (area weighted).
    void recalculateNormals();
    // Increments on every change made through setPositions (colliders rebuild on it).
    uint64_t version() const { return version_; }
    void setPositions(std::vector<Vec3> p);
    void touch() { ++version_; }

  private:
    uint64_t version_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
