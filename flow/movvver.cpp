/*
 * Adds a fixed turn per frame, with no frame time in it.
 */
#include "flow/movvver.h"

void movvver::onFrame() {
    object().rotate(engine::Vec3(0, 1, 0), 0.7f, engine::Space::Self);
}
