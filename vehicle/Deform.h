// Deform: dents a car body when a hard enough collision begins.
//
// Works on the object's own copy of its mesh (other objects sharing the mesh asset keep
// theirs). For each contact, vertices within deformRadius of the contact point (in the
// object's local frame) that have moved less than maxDeform so far are pushed back by the
// contact point's own local coordinates, scaled by a distance falloff and clamped per axis
// to 0..maxDeform. The push deliberately comes from the contact's coordinates, not from the
// contact-to-vertex direction. The dented mesh also becomes the mesh collider's shape, where
// the object has one. The faces round a dent take the normals of their dented shape, so a
// dent shows in the light and not only at the body's outline.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace engine {
class Mesh;
class MeshHolder;
class MeshCollider;
class RigidBody;
}  // namespace engine

class Deform : public engine::Component {
  public:
    float deformRadius = 0.2f;
    float maxDeform = 0.1f;
    float damageFalloff = 1;
    float damageMultiplier = 1;
    float minDamage = 1;
    std::vector<engine::AudioClipPtr> collisionSounds;
    engine::Ref<engine::MeshHolder> filter;
    engine::Ref<engine::MeshCollider> coll;
    std::vector<engine::Vec3> startingVerticies;
    std::vector<engine::Vec3> meshVerticies;

    void onStart() override;
    void onCollisionStart(const engine::Collision& collision) override;

  private:
    void UpdateMeshVerticies();
    void shadeDents(engine::Mesh& mesh) const;

    engine::Ref<engine::RigidBody> physics;  // looked up at start; nothing reads it
    std::vector<engine::Vec3> startingNormals_;
};
