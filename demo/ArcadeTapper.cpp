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

constexpr size_t kNewestKept = 8;

bool isCorner(const SceneObject& r) {
    return r.find("KerbFar") != nullptr;
}

}  // namespace

// Roots are only ever appended (copies go last) or removed, so the roots after the newest
// one seen last time are the new ones. A scene switch, or all of the newest gone, looks again
// from the start.
void ArcadeTapper::gatherCorners(const engine::Engine& e) {
    const auto& roots = e.roots();
    size_t from = 0;
    bool known = e.sceneLoads() == sceneLoads_;
    if (known) {
        known = false;
        for (auto it = newest_.rbegin(); it != newest_.rend() && !known; ++it) {
            const SceneObject* seen = it->get();
            if (!seen) continue;
            for (size_t i = roots.size(); i-- > 0;)
                if (roots[i].get() == seen) {
                    from = i + 1;
                    known = true;
                    break;
                }
        }
    }
    if (!known) {
        from = 0;
        corners_.clear();
    }
    sceneLoads_ = e.sceneLoads();
    for (size_t i = from; i < roots.size(); ++i)
        if (isCorner(*roots[i])) corners_.push_back(roots[i]->ref());
    newest_.clear();
    for (size_t i = roots.size() > kNewestKept ? roots.size() - kNewestKept : 0; i < roots.size();
         ++i)
        newest_.push_back(roots[i]->ref());
    std::erase_if(corners_, [](const engine::Ref<SceneObject>& r) { return !r; });
}

// The nearest corner piece ahead of the car on its heading (within half a unit of its line),
// with its distance along that line; null when none is ahead.
SceneObject* ArcadeTapper::cornerAhead(const SceneObject& car, float heading, float& along) {
    const float rad = heading * engine::math::kDeg2Rad;
    const Vec3 fwd(engine::math::sin(rad), 0, engine::math::cos(rad));
    const Vec3 side(fwd.z, 0, -fwd.x);
    SceneObject* best = nullptr;
    for (const auto& ref : corners_) {
        SceneObject* r = ref.get();
        if (!r || r->parent() || r->removalPending() || !r->activeInHierarchy() || !isCorner(*r))
            continue;
        const Vec3 d = r->position() - car.position();
        const float a = d.x * fwd.x + d.z * fwd.z;
        if (std::fabs(d.x * side.x + d.z * side.z) > 0.5f || a < -0.5f) continue;
        if (!best || a < along) best = r, along = a;
    }
    return best;
}

void ArcadeTapper::reset(int turns) {
    maxTurns = turns;
    turns_ = 0;
    lastCorner_ = {};
    corners_.clear();
    newest_.clear();
    sceneLoads_ = ~uint64_t{0};
}

bool ArcadeTapper::beforeFrame(engine::Engine& e, const LaneRun::LaneGameController& game,
                               double nextFrame) {
    if (turns_ >= maxTurns || game.isGameOver || game.isPaused) return false;
    SceneObject* car = game.activeCar();
    if (!car) return false;
    const auto* player = car->getComponent<LaneRun::LanePlayer>();
    if (!player) return false;
    gatherCorners(e);
    float along = 0;
    SceneObject* corner = cornerAhead(*car, player->turnDirection, along);
    if (!corner || corner == lastCorner_.get()) return false;
    const float step = player->speed * static_cast<float>(nextFrame) * e.timeScale();
    if (along > step / 2) return false;
    auto& input = e.service<engine::Input>();
    input.pointerDown(Vec2(input.screenSize.x / 2, input.screenSize.y / 4));
    input.pointerUp();
    lastCorner_ = corner->ref();
    ++turns_;
    return true;
}
