#include "vehicle/camshake.h"

#include "platform/physics/rigid_body.h"

void camshake::update() {
    startRoutine("FixShakeDelayed");
}

engine::Routine camshake::FixShakeDelayed() {
    engine::RigidBody* found = getComponent<engine::RigidBody>();
    if (!found) co_return;
    // The body may be removed while we wait; the reference reads empty then.
    const engine::Ref<engine::RigidBody> body = found->ref<engine::RigidBody>();
    co_await engine::WaitPhysicsStep{};
    if (engine::RigidBody* b = body.get()) b->interpolation = engine::Interpolation::None;
    co_await engine::WaitPhysicsStep{};
    if (engine::RigidBody* b = body.get()) b->interpolation = engine::Interpolation::Interpolate;
}
