/*
 * Dents a mesh in step with collisions and keeps two vertex lists to do it: the undented shape,
 * taken once at start, and the running dented shape. A collision edits only the running list,
 * which is then copied into the mesh, relit and handed to the collider. The start step must come
 * first, since it fills both lists and the normals that relighting compares against.
 */
#include "vehicle/Deform.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/input/vibration.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_holder.h"

namespace math = engine::math;
using engine::need;
using engine::Vec3;

void Deform::onStart() {
    engine::MeshHolder* holder = getComponent<engine::MeshHolder>();
    filter = holder ? holder->ref<engine::MeshHolder>() : engine::Ref<engine::MeshHolder>();
    engine::MeshCollider* collider = getComponent<engine::MeshCollider>();
    coll = collider ? collider->ref<engine::MeshCollider>() : engine::Ref<engine::MeshCollider>();
    engine::RigidBody* body = getComponent<engine::RigidBody>();
    physics = body ? body->ref<engine::RigidBody>() : engine::Ref<engine::RigidBody>();

    engine::MeshPtr mesh = need(filter, "filter").instanceMesh();
    if (!mesh) throw engine::SceneError("field 'filter' has no mesh");
    startingVerticies = mesh->positions;
    meshVerticies = mesh->positions;
    startingNormals_ = mesh->normals;
}

void Deform::onCollisionStart(const engine::Collision& collision) {
    // An impulse of exactly minDamage is still too soft: no pulse, sound or dent.
    if (math::magnitude(collision.impulse) <= minDamage) return;
    engine::Vibration::pulseOn(engine(), engine::Vibration::kKnock);

    if (!collisionSounds.empty()) {
        const int pick = engine::random().range(0, static_cast<int>(collisionSounds.size()));
        engine::AudioSource::playAtPoint(engine(), need(collisionSounds, pick, "collisionSounds"),
                                         object().position(), 0.5f);
    }

    // Both lists are public and could differ in length, so the shorter one bounds the loop.
    const size_t count = std::min(meshVerticies.size(), startingVerticies.size());
    for (const engine::ContactPoint& contact : collision.contacts) {
        // The same local point serves every vertex of this contact.
        const Vec3 p = object().inverseTransformPoint(contact.point);
        for (size_t j = 0; j < count; ++j) {
            Vec3& vertex = meshVerticies[j];
            const float d1 = glm::distance(vertex, p);
            // With a deformRadius of 0 no vertex passes, so the division below never sees a zero
            // radius.
            if (!(d1 < deformRadius)) continue;
            // Measured before the push, so a vertex may end beyond maxDeform; later contacts then
            // leave it alone.
            const float d2 = glm::distance(startingVerticies[j], vertex);
            if (!(d2 < maxDeform)) continue;
            // With radius 0.2, distance 0.05 and falloff 1, f is 0.75. A contact at (0.08, 0.5,
            // -0.4) scales to (0.06, 0.375, -0.3) and clamps to (0.06, 0.1, 0) when maxDeform is
            // 0.1.
            const float f = 1 - (d1 / deformRadius) * damageFalloff;
            const Vec3 push(math::clamp(p.x * f, 0.f, maxDeform),
                            math::clamp(p.y * f, 0.f, maxDeform),
                            math::clamp(p.z * f, 0.f, maxDeform));
            vertex -= push * damageMultiplier;
        }
    }
    // Once after all contacts, so the mesh is rebuilt a single time per collision.
    UpdateMeshVerticies();
}

void Deform::UpdateMeshVerticies() {
    engine::MeshPtr mesh = need(filter, "filter").instanceMesh();
    if (!mesh) throw engine::SceneError("field 'filter' has no mesh");
    // Into the mesh's own room (same length): a dent allocates nothing.
    std::vector<Vec3> positions = std::move(mesh->positions);
    // Copied, not moved: meshVerticies must survive as the base for the next dent.
    positions.assign(meshVerticies.begin(), meshVerticies.end());
    mesh->setPositions(std::move(positions));
    // Needs the new positions in place, as it finds dents by comparing them with the starting
    // ones.
    shadeDents(*mesh);
    if (engine::MeshCollider* collider = coll.get()) collider->setMesh(mesh);
}

// The faces round a dent turn with it in the light, or a dent would only show at the body's
// outline: every vertex of a triangle that has a dented corner takes the normal of the
// triangles it belongs to now, on the side its undented normal faced. Faces away from any
// dent keep the normals the model was made with.
void Deform::shadeDents(engine::Mesh& mesh) const {
    const size_t n = mesh.positions.size();
    if (mesh.normals.size() != n || startingNormals_.size() != n || startingVerticies.size() != n)
        return;
    std::vector<char> near(n, 0);
    const std::vector<uint32_t>& ix = mesh.indices;
    for (size_t i = 0; i + 2 < ix.size(); i += 3) {
        const uint32_t a = ix[i], b = ix[i + 1], c = ix[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Exact comparison works because untouched vertices are plain copies of the starting
        // values.
        if (mesh.positions[a] != startingVerticies[a] ||
            mesh.positions[b] != startingVerticies[b] || mesh.positions[c] != startingVerticies[c])
            near[a] = near[b] = near[c] = 1;
    }
    std::vector<Vec3> sum(n, Vec3(0));
    for (size_t i = 0; i + 2 < ix.size(); i += 3) {
        const uint32_t a = ix[i], b = ix[i + 1], c = ix[i + 2];
        // A second pass, because an undented triangle still counts towards the normal of any
        // marked corner it shares.
        if (a >= n || b >= n || c >= n || !(near[a] || near[b] || near[c])) continue;
        // The cross product is left unnormalised, so larger triangles weigh more in the sum.
        const Vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a],
                                     mesh.positions[c] - mesh.positions[a]);
        for (uint32_t v : {a, b, c})
            sum[v] += glm::dot(face, startingNormals_[v]) < 0 ? -face : face;
    }
    for (size_t v = 0; v < n; ++v) {
        if (!near[v]) continue;
        const float len = glm::length(sum[v]);
        // Faces that cancel out or have no area give no direction, so the starting normal stands
        // in.
        mesh.normals[v] = len > 1e-12f ? sum[v] / len : startingNormals_[v];
    }
}
