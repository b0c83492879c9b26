/*
 * Steers, accelerates and brakes a car along a closed loop of ground points by writing to the
 * engine's input service. begin() must succeed first, as it fills the points and the handles. Each
 * beforeFrame() then updates gear and lap progress, finds an aim point and the sharpest bend
 * ahead, and turns them into two axis values, which a running handbrake slide overrides. release()
 * zeroes the axes and frees the key once driving is over.
 */
#include "demo/DriveLapper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/CarController.h"
#include "vehicle/DriftManager.h"

using engine::Vec2;
namespace m = engine::math;

namespace {
constexpr float kLookAhead = 9;     // m
constexpr float kBendLook = 22;     // m before a bend where the braking starts
constexpr float kStraight = 95;     // km/h wanted on the straights
constexpr float kBend = 38;         // km/h wanted into a bend
constexpr float kDriftEntry = 40;   // km/h: fast enough to throw the car into a slide
constexpr float kFullSteer = 30;    // degrees of aim that give full steering
constexpr double kHandbrake = 0.8;  // s of handbrake per slide

// Degrees from +z towards +x, with the Vec2's y holding world z: (0, 1) gives 0 and (1, 0) gives
// 90.
float heading(Vec2 d) {
    return m::atan2(d.x, d.y) * 57.29578f;
}
}  // namespace

bool DriveLapper::begin(engine::Engine& e) {
    // The assignment below resets all progress from an earlier run, so the caller's lap limit is
    // carried across it.
    const int keep = laps;
    *this = DriveLapper();
    laps = keep;
    engine::SceneObject* lap = e.findPath("Routes/Lap");
    CarController* controller = e.findComponent<CarController>();
    DriftManager* drift = e.findComponent<DriftManager>();
    if (!lap || lap->childCount() < 3 || !controller || !drift) return false;
    for (const auto& c : lap->children()) points_.push_back({c->position().x, c->position().z});
    car_ = controller->object().ref();
    controller_ = controller->ref<CarController>();
    drift_ = drift->ref<DriftManager>();
    return true;
}

// currentGear counts from 0, so first gear returns 1 and 0 stays free for neutral or a lost
// controller.
int DriveLapper::gear() const {
    const CarController* c = controller_.get();
    if (!c || c->gearState == GearState::Neutral) return 0;
    return c->currentGear + 1;
}

float DriveLapper::banked() const {
    return drift_ ? drift_->totalScore : 0.f;
}

bool DriveLapper::done() const {
    if (laps_ >= laps) return true;
    return laps_ >= 1 && topGear_ >= 2 && shiftedDown_ && banked() > 0;
}

void DriveLapper::release(engine::Engine& e) {
    auto& input = e.service<engine::Input>();
    input.setVirtualAxis("Vertical", 0);
    input.setVirtualAxis("Horizontal", 0);
    if (holdingHandbrake_) input.release(engine::Key::Space);
    holdingHandbrake_ = false;
}

void DriveLapper::beforeFrame(engine::Engine& e) {
    engine::SceneObject* car = car_.get();
    const int n = static_cast<int>(points_.size());
    if (!car || n < 3) return;
    auto& input = e.service<engine::Input>();

    const int g = gear();
    topGear_ = std::max(topGear_, g);
    // Neutral is skipped here and in lastGear_, so 3, neutral, 2 still counts as a shift down.
    if (g > 0 && g < lastGear_) shiftedDown_ = true;
    if (g > 0) lastGear_ = g;

    // Progress: the nearest of the next few segments; passing the last point is a lap.
    const Vec2 pos{car->position().x, car->position().z};
    int best = segment_;
    float bestD = 1e30f, bestT = 0;
    // Only the current segment and the next three are tried, so progress cannot jump to a distant
    // part of the loop that passes close by.
    for (int i = 0; i < 4; ++i) {
        const int s = (segment_ + i) % n;
        const Vec2 a = points_[s], b = points_[(s + 1) % n];
        const Vec2 d = b - a;
        const float t = m::clamp01(glm::dot(pos - a, d) / std::max(glm::dot(d, d), 1e-6f));
        const float dist = glm::length(a + d * t - pos);
        if (dist < bestD) best = s, bestD = dist, bestT = t;
    }
    // The search only goes forward, so a smaller index means it wrapped: with 10 points, going
    // from segment 8 to 1 adds a lap.
    if (best < segment_) ++laps_;
    segment_ = best;

    // Aim, and how much the lap turns within braking distance.
    Vec2 from = points_[best] + (points_[(best + 1) % n] - points_[best]) * bestT;
    int s = best;
    float left = glm::length(points_[(s + 1) % n] - from);
    float ahead = kLookAhead;
    // Walks the look-ahead distance along the path: with 4 m left in this segment, the aim lies 5
    // m into the next.
    while (ahead > left) {
        ahead -= left;
        s = (s + 1) % n;
        from = points_[s];
        left = glm::length(points_[(s + 1) % n] - from);
    }
    const Vec2 b = points_[(s + 1) % n];
    const Vec2 aim = from + (b - from) * (ahead / std::max(left, 1e-6f));
    const engine::Vec3 local = car->inverseTransformPoint({aim.x, car->position().y, aim.y});
    const float aimAngle = m::atan2(local.x, local.z) * 57.29578f;

    const float here = heading(points_[(best + 1) % n] - points_[best]);
    // Starts negative by the distance already covered, so after the first pass `run` is what
    // remains to the next point. Segments starting within kBendLook are then compared with the
    // current heading.
    float turn = 0, run = -glm::length(points_[(best + 1) % n] - points_[best]) * bestT;
    for (int i = 0; i < n && run < kBendLook; ++i) {
        const int k = (best + i) % n;
        turn = std::max(turn,
                        std::fabs(m::deltaAngle(here, heading(points_[(k + 1) % n] - points_[k]))));
        run += glm::length(points_[(k + 1) % n] - points_[k]);
    }

    const auto* body = car->getComponent<engine::RigidBody>();
    const float kmh = body ? glm::dot(body->velocity(), car->forward()) * 3.6f : 0.f;
    const float wanted = turn > 30 ? kBend : kStraight;
    // Full throttle or brake is reached 12.5 km/h from the wanted speed; 90 against 95 gives 0.4.
    float vertical = m::clamp((wanted - kmh) * 0.08f, -1.f, 1.f);
    float horizontal = m::clamp(aimAngle / kFullSteer, -1.f, 1.f);

    // Into a bend fast: a handbrake flick with the steering full in.
    const double now = e.time().time;
    const bool bendAhead = turn > 30;
    // A new pull needs more than three segments since the last: with 12 points and a pull at 10,
    // segment 1 is too early and 2 will do.
    if (!holdingHandbrake_ && bendAhead && kmh > kDriftEntry && best != driftedAt_ &&
        (best + n - driftedAt_) % n > 3) {
        handbrakeUntil_ = now + kHandbrake;
        driftedAt_ = best;
        input.press(engine::Key::Space);
        holdingHandbrake_ = true;
    }
    if (holdingHandbrake_) {
        horizontal = -1;  // the lap turns left
        vertical = 1.f;
        // Once the car slides, the key is held at most 0.3 s more; min() stops later frames from
        // pushing that end back.
        if (drift_ && drift_->isDrifting) handbrakeUntil_ = std::min(handbrakeUntil_, now + 0.3);
        if (now >= handbrakeUntil_) {
            input.release(engine::Key::Space);
            holdingHandbrake_ = false;
        }
    }
    input.setVirtualAxis("Vertical", vertical);
    input.setVirtualAxis("Horizontal", horizontal);
}
