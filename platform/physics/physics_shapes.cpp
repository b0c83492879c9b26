// Bullet shapes from the colliders' descriptions, and where a collider's shape and a body sit
// in the world.
#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"

namespace engine {

// --- Shapes ----------------------------------------------------------------------------

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::buildShape(const ShapeDesc& d, Vec3 scale, bool hull,
                                                    std::unique_ptr<btTriangleMesh>& tris) {
    // The sign of the scale is dropped for the primitive shapes, which look the same mirrored. The
    // mesh branch uses the signed scale, so mirrored vertices land on the correct side.
    const Vec3 s = glm::abs(scale);
    const float smax = std::max({s.x, s.y, s.z});
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            // Bullet takes half extents: a size of 2 at scale -3 gives 2 * 3 * 0.5 = 3. The floor
            // of 1e-3 keeps a flat or zero-sized box from collapsing.
            Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // The margin may take at most a fifth of the thinnest half extent: 0.05 gives 0.01,
            // while 0.2 or more gives the full 0.04.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ShapeDesc::Kind::Sphere:
            // A sphere can't be stretched, so under uneven scale it takes the largest axis.
            return std::make_unique<btSphereShape>(std::max(1e-3f, std::fabs(d.radius) * smax));
        case ShapeDesc::Kind::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            float rs = 0;
            // The radius follows the larger of the two scales across the axis; the scale along the
            // axis affects only the length.
            for (int i = 0; i < 3; ++i)
                if (i != axis) rs = std::max(rs, s[i]);
            const float r = std::max(1e-3f, std::fabs(d.radius) * rs);
            // Bullet's capsule height spans just the cylinder between the caps, while d.height
            // includes them. At scale 1, height 2 with radius 0.5 gives 1; height 0.6 would go
            // negative and is held at 0, which leaves a sphere.
            const float len = std::max(0.f, std::fabs(d.height) * s[axis] - 2 * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, len);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, len);
            return std::make_unique<btCapsuleShape>(r, len);
        }
        case ShapeDesc::Kind::Mesh: {
            if (!d.mesh) return nullptr;
            const Mesh& m = *d.mesh;
            const size_t nv = m.positions.size();
            if (hull) {
                if (nv == 0) return nullptr;
                btConvexHullShape raw;
                // Passing false puts off the bounds update until the whole set of points is in;
                // recalcLocalAabb then does it once.
                for (const Vec3& p : m.positions) raw.addPoint(toBt(p * scale), false);
                raw.recalcLocalAabb();
                auto out = std::make_unique<btConvexHullShape>();
                if (nv > 48) {
                    // Dense meshes: a reduced hull keeps contact generation cheap.
                    btShapeHull reduced(&raw);
                    reduced.buildHull(raw.getMargin());
                    for (int i = 0; i < reduced.numVertices(); ++i)
                        out->addPoint(reduced.getVertexPointer()[i], false);
                } else {
                    for (int i = 0; i < raw.getNumPoints(); ++i)
                        out->addPoint(raw.getUnscaledPoints()[i], false);
                }
                out->recalcLocalAabb();
                out->setMargin(0.01f);
                return out;
            }
            auto mesh = std::make_unique<btTriangleMesh>(true, false);
            int count = 0;
            // A trailing incomplete triangle is ignored: with 7 indices, triangles start at 0 and
            // 3 and index 6 is left over.
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
                if (a >= nv || b >= nv || c >= nv) continue;
                mesh->addTriangle(toBt(m.positions[a] * scale), toBt(m.positions[b] * scale),
                                  toBt(m.positions[c] * scale), false);
                ++count;
            }
            if (count == 0) return nullptr;
            auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            ++gMeshShapeBuilds;
            // The shape keeps a plain pointer to the triangles, so the caller receives them too
            // and must keep them alive for as long as the shape.
            tris = std::move(mesh);
            return shape;
        }
        case ShapeDesc::Kind::None: break;
    }
    return nullptr;
}

// Where a collider's shape sits in the world (object pose, centre offset, no scale).
btTransform PhysicsWorld::Impl::colliderWorld(const Collider& c, const ShapeDesc& d) {
    const SceneObject& o = c.object();
    btTransform t;
    t.setOrigin(toBt(o.transformPoint(d.center)));
    t.setRotation(toBt(o.rotation()));
    return t;
}

// Bullet puts a body's origin at its centre of mass, so the offset is rotated and added to the
// object's position. The offset is not scaled. Impl::step undoes this when it writes poses back,
// so the two must change together.
btTransform PhysicsWorld::Impl::bodyWorld(const BodyRecord& b) {
    const SceneObject& o = b.comp->object();
    const Quat q = o.rotation();
    btTransform t;
    t.setOrigin(toBt(o.position() + q * b.comp->centerOfMass));
    t.setRotation(toBt(q));
    return t;
}

}  // namespace engine
