/*
 * Gives each wheel its own smoke and skid copy, then each frame moves them to the ground contact
 * and switches them by the slide test. The copies are kept in lists that share the index order of
 * the wheels, so start must run before a frame has anything to do.
 */
#include "vehicle/TyreEffects.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_wheel.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail.h"

namespace {
// Marks float this far above the contact, clear of the road's own surface.
constexpr float kMarkLift = 0.01f;
}  // namespace

bool tyreSlides(const engine::PhysicsWheel& wheel, float peakShare) {
    engine::WheelHit hit;
    if (!wheel.getGroundHit(hit)) return false;
    // Sideways slip counts in both directions, forward slip only when positive. With an
    // extremumSlip of 0.4 and a peakShare of 0.5 the limit is 0.2: -0.3 sideways slides, -0.3
    // forward does not.
    return std::fabs(hit.sidewaysSlip) > wheel.sidewaysFriction.extremumSlip * peakShare ||
           hit.forwardSlip > wheel.forwardFriction.extremumSlip * peakShare;
}

void TyreEffects::onStart() {
    // Sized before the loop, so a missing template leaves an empty reference and the indices still
    // match.
    smokes_.assign(wheels.size(), {});
    skids_.assign(wheels.size(), {});
    for (size_t i = 0; i < wheels.size(); ++i) {
        engine::PhysicsWheel& wheel = engine::need(wheels, static_cast<long long>(i), "wheels");
        engine::SceneObject& at = wheel.object();
        // Only a first placing, one radius below the wheel's position; frames on the ground
        // replace it.
        const engine::Vec3 contact = at.position() - engine::Vec3(0, 1, 0) * wheel.radius;
        if (engine::SceneObject* t = smokeTemplate.get()) {
            engine::SceneObject& copy = engine().instantiate(*t, contact, engine::kIdentity, &at);
            // A copy without the component stays in the scene, but its slot is left empty and it
            // is not driven.
            if (auto* e = copy.getComponent<engine::ParticleEmitter>())
                smokes_[i] = e->ref<engine::ParticleEmitter>();
        }
        if (engine::SceneObject* t = skidTemplate.get()) {
            engine::SceneObject& copy = engine().instantiate(*t, contact, engine::kIdentity, &at);
            if (auto* tr = copy.getComponent<engine::Trail>()) skids_[i] = tr->ref<engine::Trail>();
        }
    }
}

void TyreEffects::onFrame() {
    // Bounded by the lists made at start, so wheels must not be shortened afterwards.
    for (size_t i = 0; i < smokes_.size(); ++i) {
        engine::PhysicsWheel* wheel = wheels[i].get();
        if (!wheel) continue;
        engine::WheelHit hit;
        const bool grounded = wheel->getGroundHit(hit);
        const bool sliding = grounded && tyreSlides(*wheel, peakShare);
        if (engine::ParticleEmitter* smoke = smokes_[i].get()) {
            // Off the ground the hit holds no contact to use, so the copy keeps its last place
            // under the wheel.
            if (grounded) smoke->object().setPosition(hit.point + hit.normal * kMarkLift);
            if (sliding)
                smoke->play();
            else
                smoke->stop();
        }
        if (engine::Trail* skid = skids_[i].get()) {
            if (grounded) skid->object().setPosition(hit.point + hit.normal * kMarkLift);
            skid->emitting = sliding;
        }
    }
}
