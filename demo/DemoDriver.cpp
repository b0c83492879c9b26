/*
 * Plays a campaign level without a player, by tapping its buttons and steering the walker or the
 * vehicle along the route points of the shown level. While demoMode is on, onFrame first gives
 * pressButtons a chance to tap, then lets walk or drive turn the position on the route into two
 * values for the "Vertical" and "Horizontal" virtual axes. Both take their route from loadPath,
 * which keeps it until the shown level changes, and remember how far along it they are between
 * frames. When neither has anything to follow, the axes are handed back.
 */
#include "demo/DemoDriver.h"

#include <algorithm>
#include <cmath>

#include "flow/Gamemanager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/packages/character_controller.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"

namespace m = engine::math;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Turns m/s into km/h. Throttle choices and the stuck test compare km/h, while the corner and
// braking sums work in m/s, so convert at that border.
constexpr float kKmh = 3.6f;
constexpr float kStuckSpeed = 2;      // km/h: below this under throttle counts as stuck
constexpr float kStuckTime = 2;       // s stuck before backing off
constexpr float kReverseTime = 1.5f;  // s of backing off
constexpr float kStopped = 1;         // km/h

// Drops the height: the result's x is world x and its y is world z. Distances on a route therefore
// ignore slopes.
Vec2 flat(const Vec3& v) {
    return {v.x, v.z};
}

// Heading of a direction on the ground, degrees (0 = +z, 90 = +x).
float headingOf(Vec2 d) {
    return m::atan2(d.x, d.y) * m::kRad2Deg;
}

// Gives null unless the object exists, is active with all its parents, and has a button that
// accepts a press now. The component lookup is kept in `found` and is tied to the structure
// version.
engine::Button* pressable(const engine::Ref<SceneObject>& ref,
                          engine::KeptComponent<engine::Button>& found) {
    SceneObject* o = ref.get();
    if (!o || !o->activeInHierarchy()) return nullptr;
    engine::Button* b = found.of(*o, o->engine().structureVersion());
    return b && b->canPress() ? b : nullptr;
}

}  // namespace

// ---- buttons ------------------------------------------------------------------------------

void DemoDriver::watchList(const ObjectList& list) {
    // Real time, so the waits do not depend on the game's time scale.
    const double now = engine().time().realTime;
    for (const auto& ref : list) {
        // Watches are matched by button, so one that stands in both lists shares a single record
        // and is not tapped twice in one showing.
        auto it = std::find_if(watches_.begin(), watches_.end(),
                               [&](const Watch& w) { return w.button == ref; });
        if (it == watches_.end()) {
            it = watches_.insert(watches_.end(), Watch{});
            it->button = ref;
        }
        if (pressable(ref, it->found)) {
            // Set on the first pressable frame and then left alone, so `since` measures an
            // unbroken showing. A negative value means not pressable at present.
            if (it->since < 0) it->since = now;
        } else {
            it->since = -1;
            it->tapped = false;  // a new showing may be tapped again
        }
    }
}

// Taps at most one button per call. pressDelay counts twice: since the last tap of any button, and
// since this button became pressable. With a delay of 1 s, two buttons that appear together are
// tapped at least 1 s apart.
void DemoDriver::pressButtons() {
    watchList(buttons);
    if (pressNext) watchList(nextButtons);
    const double now = engine().time().realTime;
    if (now - lastTap_ < pressDelay) return;

    auto tryList = [&](const ObjectList& list) {
        for (const auto& ref : list) {
            auto it = std::find_if(watches_.begin(), watches_.end(),
                                   [&](const Watch& w) { return w.button == ref; });
            if (it == watches_.end() || it->tapped || it->since < 0 || now - it->since < pressDelay)
                continue;
            // Asked again although watchList has just run, because the button itself is needed
            // here and must still accept a press.
            engine::Button* button = pressable(ref, it->found);
            if (!button) continue;
            SceneObject& o = *ref.get();
            // Marked before the click goes out, so whatever the click sets off, this button waits
            // for its next showing.
            it->tapped = true;
            lastTap_ = now;
            auto& events = engine::EventSystem::of(engine());
            auto* rect = o.getComponent<engine::UiRect>();
            const Vec2 centre = rect ? rect->screenRect().center() : Vec2(0);
            // A tap goes to whatever lies at that point, so it is sent only when the button itself
            // is found there. Otherwise the click is given to the button directly.
            if (rect && events.elementAt(centre) == &o) {
                // Down and up before the next frame: the event system sees a tap.
                auto& input = engine().service<engine::Input>();
                input.pointerDown(centre);
                input.pointerUp();
                engine::log::info("demo: tap " + o.path());
            } else {
                engine::log::warning("demo: '" + o.path() +
                                     "' is covered or has no rect; clicking it directly");
                events.click(*button);
            }
            return true;
        }
        return false;
    };
    // The next buttons get their turn only when nothing in the first list was tapped.
    if (!tryList(buttons) && pressNext) tryList(nextButtons);
}

// ---- routes -------------------------------------------------------------------------------

SceneObject* DemoDriver::shownLevel() const {
    const Gamemanager* g = game.get();
    if (!g) return nullptr;
    for (const auto* list : {&g->levels, &g->levelsM2})
        for (const auto& ref : *list)
            if (SceneObject* o = ref.get(); o && o->activeInHierarchy()) return o;
    return nullptr;
}

// Reads the children of the level's `child` object, in their order, as route points, with the
// distance from the start beside each. Points at (0,0), (0,10) and (5,10) give distances 0, 10 and
// 15. Positions are read once per level, so points moved later are not noticed. An empty route is
// looked up again on the next call.
void DemoDriver::loadPath(SceneObject* level, const char* child, Path& path, SceneObject*& from) {
    if (level == from && !path.points.empty()) return;
    from = level;
    // Cleared before the lookup, so a level without this child leaves an empty route instead of
    // the previous level's.
    path = {};
    SceneObject* holder = level ? level->find(child) : nullptr;
    if (!holder) return;
    for (const auto& c : holder->children()) {
        const Vec2 p = flat(c->position());
        path.along.push_back(
            path.points.empty() ? 0.f : path.along.back() + glm::length(p - path.points.back()));
        path.points.push_back(p);
    }
}

// The point s metres along the drive route, held at the ends. With distances 0, 10 and 15, s = 12
// falls in the last stretch at t = 2 / 5 = 0.4.
Vec2 DemoDriver::pointAt(float s) const {
    const Path& p = drivePath_;
    if (p.points.size() < 2) return p.points.empty() ? Vec2(0) : p.points[0];
    s = m::clamp(s, 0.f, p.length());
    size_t i = std::upper_bound(p.along.begin(), p.along.end(), s) - p.along.begin();
    // At s equal to the full length upper_bound returns the end; the clamp brings that back to the
    // last stretch and keeps i - 1 valid.
    i = std::clamp<size_t>(i, 1, p.points.size() - 1);
    const float len = p.along[i] - p.along[i - 1];
    const float t = len > 0 ? (s - p.along[i - 1]) / len : 0.f;
    return p.points[i - 1] + (p.points[i] - p.points[i - 1]) * t;
}

// The path ahead, point by point: a bend of angle θ over stretches of length l is taken on a
// radius of about l/θ, and a sharp corner between long stretches on the steering point's
// circle, lookAhead / (2·sin(θ/2)). Each allows sqrt(cornerGrip·r), and sqrt(v² + 2·a·d)
// from d metres before it; the slowest one counts.
float DemoDriver::cornerLimit(float s, float kmh) const {
    const Path& p = drivePath_;
    const float cruise = cruiseSpeed / kKmh;
    const float slowest = cornerSpeed / kKmh;
    // Distance needed to brake from the present speed to a standstill, plus 20 m. Bends beyond it
    // cannot matter yet.
    const float reach = (kmh / kKmh) * (kmh / kKmh) / (2 * std::max(braking, 0.1f)) + 20;
    float limit = cruise;
    for (size_t i = 1; i + 1 < p.points.size(); ++i) {
        const float d = p.along[i] - s;
        // A bend up to lookAhead metres behind still counts, at its full corner limit, so the
        // vehicle does not speed up while it is still coming out of it.
        if (d < -lookAhead || d > reach) continue;
        const float turn = std::fabs(m::deltaAngle(headingOf(p.points[i] - p.points[i - 1]),
                                                   headingOf(p.points[i + 1] - p.points[i]))) *
                           m::kDeg2Rad;
        // Nearly straight: no limit, and no division by an angle close to zero.
        if (turn < 1e-3f) continue;
        const float stretch = (p.along[i + 1] - p.along[i - 1]) / 2;
        // For example, a right angle (1.57 rad) between 20 m stretches gives 12.7 m by the first
        // rule and, with a lookAhead of 8, 5.7 m by the second, so 5.7 m counts.
        const float radius = std::min(stretch / turn, lookAhead / (2 * m::sin(turn / 2)));
        const float corner = m::clamp(std::sqrt(cornerGrip * radius), slowest, cruise);
        limit = std::min(limit, std::sqrt(corner * corner + 2 * braking * std::max(d, 0.f)));
    }
    return limit * kKmh;
}

// ---- walking and driving ------------------------------------------------------------------

bool DemoDriver::walk(SceneObject& walker) {
    // False means there is no route to walk, and onFrame then releases the axes. On arrival it
    // returns true and holds both axes at zero.
    loadPath(shownLevel(), "WalkRoute", walkPath_, walkFrom_);
    if (walkPath_.points.empty()) return false;
    const Vec2 pos = flat(walker.position());
    // Skips all points already within reach in one go, and never turns back to an earlier one.
    while (walkNext_ < walkPath_.points.size() &&
           glm::length(walkPath_.points[walkNext_] - pos) < walkReach)
        ++walkNext_;
    if (walkNext_ >= walkPath_.points.size()) {
        setActivity("arrived", &walker);
        setAxes(0, 0);
        return true;
    }
    setActivity("walking", &walker);
    Vec2 dir = walkPath_.points[walkNext_] - pos;
    dir /= std::max(glm::length(dir), 1e-4f);
    // The character walks relative to its view's heading when it has one.
    if (auto* cc = walker.getComponent<CharacterController>(); cc && cc->view) {
        const Vec3 f = cc->view->forward();
        const float yaw = m::atan2(f.x, f.z);
        const float c = m::cos(yaw), s = m::sin(yaw);
        // Turns the world direction into the view's frame. Facing +x (yaw 90°), a target towards
        // +x, (1, 0), becomes (0, 1): straight ahead, so full "Vertical".
        dir = {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
    }
    setAxes(dir.y, dir.x);
    return true;
}

// The first active vehicle whose controller is enabled; one that is shown but switched off is
// passed over.
SceneObject* DemoDriver::drivenVehicle() const {
    const Gamemanager* g = game.get();
    if (!g) return nullptr;
    for (const auto& ref : g->player) {
        SceneObject* o = ref.get();
        if (!o || !o->activeInHierarchy()) continue;
        auto* vc = car_.of(*o, engine().structureVersion());
        if (vc && vc->enabled()) return o;
    }
    return nullptr;
}

bool DemoDriver::drive(SceneObject& vehicle) {
    loadPath(shownLevel(), "Route", drivePath_, driveFrom_);
    if (drivePath_.points.size() < 2) return false;
    // Dereferenced without a test: the vehicle must come from drivenVehicle, which returns only
    // objects that have a controller.
    auto& vc = *car_.of(vehicle, engine().structureVersion());
    auto* body = carBody_.of(vehicle, engine().structureVersion());
    const float kmh = vc.speed();
    const float along = vc.forwardSpeed();
    // A finish hides the driving HUD (and in mode 2 turns the vehicle kinematic): the drive
    // is over, so brake and let the finish sequence take it.
    const Gamemanager* g = game.get();
    const bool finished = (body && body->isKinematic) || (g && g->ui && !g->ui->activeSelf());
    if (finished) {
        setActivity("arrived", &vehicle);
        // Full brake only while still rolling forward. Held at a standstill, -1 would drive the
        // vehicle backwards, as the backing off below uses it.
        setAxes(along > kStopped ? -1.f : 0.f, 0);
        return true;
    }

    // Where the vehicle is on the route: the nearest point of the current or the next few
    // segments (never going back, so a loop in the route is followed in order).
    const Path& p = drivePath_;
    const Vec2 pos = flat(vehicle.position());
    float best = 1e30f, s = 0;
    size_t bestSeg = segment_;
    for (size_t i = segment_; i + 1 < p.points.size() && i < segment_ + 4; ++i) {
        const Vec2 a = p.points[i], b = p.points[i + 1];
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // Projects the position onto the stretch, held between its ends. From (0,0) to (0,10) with
        // the vehicle at (2,4), t is 0.4, the distance 2 and s 4 m past the stretch's start. Two
        // points in the same place give t = 0.
        const float t = len2 > 0 ? m::clamp01(glm::dot(pos - a, ab) / len2) : 0.f;
        const float d = glm::length(a + ab * t - pos);
        if (d < best) {
            best = d;
            bestSeg = i;
            s = p.along[i] + t * std::sqrt(len2);
        }
    }
    segment_ = bestSeg;

    if (s >= p.length() - 0.5f) {
        setActivity("arrived", &vehicle);
        setAxes(along > kStopped ? -1.f : 0.f, 0);
        return true;
    }
    setActivity("driving", &vehicle);

    const float h = deltaTime();
    // Looks at least 0.6 s of travel ahead, so the aim moves out with speed: at 72 km/h (20 m/s)
    // that is 12 m.
    const float ahead = std::max(lookAhead, kmh / kKmh * 0.6f);
    const Vec2 target = pointAt(s + ahead);
    const Vec2 fwd = flat(vehicle.forward());
    const float off = m::deltaAngle(headingOf(fwd), headingOf(target - pos));  // + = to the right
    // Full lock once the target is steerAngle degrees off the nose, and in proportion below that.
    float steer = m::clamp(off / std::max(steerAngle, 1.f), -1.f, 1.f);

    const float wanted = cornerLimit(s, kmh);
    // Between 2 km/h under and 4 over the wanted speed a light 0.2 holds it, which keeps the
    // pedals from flipping. With 50 wanted, 46 gives 0.5 throttle and 56 gives 0.6 brake.
    float throttle;
    if (kmh < wanted - 2)
        throttle = m::clamp((wanted - kmh) / 8.f, 0.35f, 1.f);
    else if (kmh > wanted + 4)
        throttle = -m::clamp((kmh - wanted) / 10.f, 0.3f, 1.f);
    else
        throttle = 0.2f;
    // Ease off the power while turning hard, and off it altogether in a slide, steering into
    // the slide once the tail is well out, so the rear tyres can grip again.
    if (throttle > 0)
        throttle = std::min(throttle, m::lerp(1.f, 0.1f, (std::fabs(steer) - 0.3f) / 0.5f));
    const Vec2 vel = body ? flat(body->velocity()) : Vec2(0);
    // At a crawl the direction of the velocity says little, so slip is judged only above 10 km/h.
    if (kmh > 10 && glm::length(vel) > 0.1f) {
        const float slip = m::deltaAngle(headingOf(fwd), headingOf(vel));
        if (std::fabs(slip) > 10 && throttle > 0) throttle = 0;
        if (std::fabs(slip) > 25) steer = m::clamp(slip / std::max(steerAngle, 1.f), -1.f, 1.f);
    }

    // Against a wall: back off with the wheels the other way, then try again.
    if (reverseFor_ > 0) {
        reverseFor_ -= h;
        throttle = -1;
        steer = -lastSteer_;
    } else if (throttle > 0.3f && kmh < kStuckSpeed) {
        stuckFor_ += h;
        if (stuckFor_ > kStuckTime) {
            // The count starts afresh, so after backing off it takes another full kStuckTime to
            // trigger again. This frame still drives forward; reversing begins with the next.
            stuckFor_ = 0;
            reverseFor_ = kReverseTime;
            lastSteer_ = steer;
            engine::log::info("demo: " + vehicle.path() + " is stuck; backing off");
        }
    } else {
        stuckFor_ = 0;
    }
    setAxes(throttle, steer);
    return true;
}

// ---- frame --------------------------------------------------------------------------------

void DemoDriver::onFrame() {
    if (!demoMode) {
        releaseAxes();
        return;
    }
    pressButtons();
    if (Gamemanager* g = game.get()) {
        // An active walker takes precedence: the vehicle is not tried while one is shown, even if
        // there is no route to walk.
        if (SceneObject* walker = g->third_person.get(); walker && walker->activeInHierarchy()) {
            if (walk(*walker)) return;
        } else if (SceneObject* vehicle = drivenVehicle()) {
            if (drive(*vehicle)) return;
        }
    }
    setActivity("idle", nullptr);
    releaseAxes();
}

void DemoDriver::setAxes(float vertical, float horizontal) {
    auto& input = engine().service<engine::Input>();
    input.setVirtualAxis("Vertical", vertical);
    input.setVirtualAxis("Horizontal", horizontal);
    axesSet_ = true;
}

void DemoDriver::releaseAxes() {
    // Clears the axes only if this driver set them, so calling it on every idle frame leaves
    // values set elsewhere alone.
    if (!axesSet_) return;
    axesSet_ = false;
    auto& input = engine().service<engine::Input>();
    input.clearVirtualAxis("Vertical");
    input.clearVirtualAxis("Horizontal");
}

void DemoDriver::setActivity(std::string_view what, const SceneObject* subject) {
    // Logs changes, not frames. Only the word is compared, so another subject with the same
    // activity writes nothing.
    if (what == activity_) return;
    activity_ = what;
    if (!subject) return;
    line_.assign("demo: ").append(what).append(" ");
    subject->appendPath(line_);
    engine::log::info(line_);
}

// Hidden or removed, the driver must not leave its last throttle and steering behind in the input
// service.
void DemoDriver::onHide() {
    releaseAxes();
}

void DemoDriver::onRemove() {
    releaseAxes();
}
