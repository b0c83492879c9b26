/*
 * Forwards a pulse to the engine's Vibration service, or does nothing where none exists.
 */
#include "platform/input/vibration.h"

#include "platform/core/engine.h"

namespace engine {

void Vibration::pulseOn(Engine& engine, int milliseconds) {
    if (Vibration* v = engine.findService<Vibration>()) v->pulse(milliseconds);
}

}  // namespace engine
