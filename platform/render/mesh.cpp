/*
 * Box arithmetic and the geometry a mesh derives from its vertices. Boxes are held as centre and
 * half-size, so growing or transforming one goes through its corners and back. Mesh bounds and
 * normals are computed on request from the current arrays.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

// A default box already holds the origin: adding (2, 2, 2) gives centre 1 and extents 1 on each
// axis.
void Bounds::encapsulate(Vec3 p) {
    const Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    *this = fromMinMax(lo, hi);
}

bool Bounds::contains(Vec3 p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Bounds Bounds::transformed(const Mat4& m) const {
    const Vec3 lo = min(), hi = max();
    Vec3 wlo(0), whi(0);
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks one axis: i = 5 takes hi.x, lo.y, hi.z.
        const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vec3 w = Vec3(m * Vec4(corner, 1.f));
        if (i == 0) {
            wlo = whi = w;
        } else {
            wlo = glm::min(wlo, w);
            whi = glm::max(whi, w);
        }
    }
    return fromMinMax(wlo, whi);
}

Bounds Mesh::bounds() const {
    if (positions.empty()) return {};
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Bounds::fromMinMax(lo, hi);
}

void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise triangles face the viewer in our left-handed frame.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The sum uses unnormalised cross products, whose length is twice the triangle's area.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        const float len = glm::length(n);
        // Vertices without a usable triangle get an up normal instead of a division by zero.
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
}

void Mesh::setPositions(std::vector<Vec3> p) {
    // Normals are left as they were; call recalculateNormals if the shape changed.
    positions = std::move(p);
    ++version_;
}

}  // namespace engine
