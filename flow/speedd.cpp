/*
 * Sorts trigger crossings by the tag of the object carrying the collider. A "Car" must have a
 * rigid body, or bodyOf ends the step with a SceneError.
 */
#include "flow/speedd.h"

#include "flow/scene_access.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace {
engine::RigidBody& bodyOf(engine::Collider& c) {
    engine::RigidBody* b = c.attachedBody();
    if (!b)
        throw engine::SceneError("entering 'Car' collider on '" + c.object().path() +
                                 "' has no RigidBody");
    return *b;
}
}  // namespace

void speedd::onTriggerEnter(engine::Collider& other) {
    const std::string& tag = other.object().tag();
    if (tag == "Car") {
        // Assigned, not added: the body's earlier drag is not kept, so onTriggerExit sets plain 0.
        bodyOf(other).drag = 1;
    } else if (tag == "Car0") {
        flow::setShown(barreier, 0, "barreier", false);
        flow::setShown(barreier, 1, "barreier", true);
    }
}

void speedd::onTriggerExit(engine::Collider& other) {
    if (other.object().compareTag("Car")) bodyOf(other).drag = 0;
}
