#include "flow/GearReadout.h"

#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/text_label.h"
#include "vehicle/CarController.h"

void GearReadout::apply() {
    const CarController* c = car.get();
    bool back = false;
    if (c) {
        float along = 0;  // m/s along the heading
        if (const engine::RigidBody* body = c->playerRB.get())
            along = glm::dot(c->object().forward(), body->velocity());
        // The controller drives backwards on backing input unless it is still rolling forwards
        // (then the input brakes), and a car rolling backwards stays in reverse until the
        // throttle is given.
        back = (c->gasInput < 0 && along <= 0.5f) || (c->gasInput <= 0 && along < -0.5f);
    }
    reversing_ = back;
    if (engine::TextLabel* label = gear.get(); label && label->enabled() == back)
        label->setEnabled(!back);
    if (engine::SceneObject* r = reverse.get(); r && r->activeSelf() != back) r->setActive(back);
}
