/*
 * Decides between two frames whether the arcade car has to turn now, and if so injects a press and
 * release into the input. The nearest corner on the car's line is searched afresh on each call,
 * and its distance is compared with the length of the coming move. The last tapped corner and the
 * turn count carry over between calls, so reset() has to come before a new run.
 */
#include "demo/ArcadeTapper.h"

#include <cmath>

#include "arcade/LaneGameController.h"
#include "arcade/LanePlayer.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The nearest corner piece ahead of the car on its heading (within half a unit of its line),
// with its distance along that line; null when none is ahead.
SceneObject* cornerAhead(const engine::Engine& e, const SceneObject& car, float heading,
                         float& along) {
    const float rad = heading * engine::math::kDeg2Rad;
    // Heading 0 gives forward (0, 0, 1) and side (1, 0, 0); heading 90 gives forward (1, 0, 0) and
    // side (0, 0, -1).
    const Vec3 fwd(engine::math::sin(rad), 0, engine::math::cos(rad));
    const Vec3 side(fwd.z, 0, -fwd.x);
    SceneObject* best = nullptr;
    for (const auto& r : e.roots()) {
        if (r->removalPending() || !r->activeInHierarchy() || !r->find("KerbFar")) continue;
        const Vec3 d = r->position() - car.position();
        const float a = d.x * fwd.x + d.z * fwd.z;
        // A corner up to half a unit behind still counts, so one that was just passed can still be
        // tapped.
        if (std::fabs(d.x * side.x + d.z * side.z) > 0.5f || a < -0.5f) continue;
        // The distance is compared only once a best exists, so the caller's value has no meaning
        // when null is returned.
        if (!best || a < along) best = r.get(), along = a;
    }
    return best;
}

}  // namespace

void ArcadeTapper::reset(int turns) {
    maxTurns = turns;
    turns_ = 0;
    lastCorner_ = {};
}

bool ArcadeTapper::beforeFrame(engine::Engine& e, const LaneRun::LaneGameController& game,
                               double nextFrame) {
    if (turns_ >= maxTurns || game.isGameOver || game.isPaused) return false;
    SceneObject* car = game.activeCar();
    if (!car) return false;
    const auto* player = car->getComponent<LaneRun::LanePlayer>();
    if (!player) return false;
    float along = 0;
    SceneObject* corner = cornerAhead(e, *car, player->turnDirection, along);
    if (!corner || corner == lastCorner_.get()) return false;
    const float step = player->speed * static_cast<float>(nextFrame) * e.timeScale();
    // Taps at the frame closest to the middle: with a move of 0.2, a car 0.1 away would end 0.1
    // beyond it, so waiting gains nothing.
    if (along > step / 2) return false;
    auto& input = e.service<engine::Input>();
    input.pointerDown(Vec2(input.screenSize.x / 2, input.screenSize.y / 4));
    input.pointerUp();
    lastCorner_ = corner->ref();
    ++turns_;
    return true;
}
