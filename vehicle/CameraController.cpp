/*
 * Eases its object towards a point trailing the player's travel in each physics step, then turns
 * it to face the player. The body that supplies the velocity is looked up once, at start.
 */
#include "vehicle/CameraController.h"

#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/physics/rigid_body.h"

namespace math = engine::math;
using engine::need;
using engine::Vec3;

void CameraController::onStart() {
    engine::RigidBody* body = need(player, "player").getComponent<engine::RigidBody>();
    playerRB = body ? body->ref<engine::RigidBody>() : engine::Ref<engine::RigidBody>();
}

void CameraController::onPhysicsStep() {
    engine::SceneObject& target = need(player, "player");
    const engine::RigidBody& body = need(playerRB, "playerRB");
    // Adding the heading gives a standing car a direction: at zero velocity dir is simply forward.
    const Vec3 dir = math::normalize(body.velocity() + target.forward());
    // The player's camera-distance setting moves the whole offset in or out.
    const float k = VehiclePhysics::aids().cameraDistance;
    const Vec3 goal = target.position() + (target.transformVector(Offset) - dir * 5.f) * k;
    // The clamp stops a long step from overshooting the goal.
    const float t = math::clamp01(speed * deltaTime());
    engine::SceneObject& self = object();
    const Vec3 position = self.position();
    self.setPosition(position + (goal - position) * t);
    self.lookAt(target.position(), Vec3(0, 1, 0));
}
