/*
 * Resets its object's rotation each frame, so turns never build up.
 */
#include "vehicle/CustonController.h"

#include "platform/core/scene_object.h"

void CustonController::onFrame() {
    object().setRotation(engine::kIdentity);
}
