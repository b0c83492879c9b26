// DemoDriver: plays a scene by itself through the controls a player uses.
//
// It acts only in demo mode (the session's DemoDriver::demoMode, which the app switches
// on and the StartDemo operation sets), so a scene can always carry it. Each frame it looks
// at what the scene shows:
// - Buttons: of `buttons` (intro skips, start prompts) and, with `pressNext`, of
//   `nextButtons` (the ways on after a finish), the first in list order that has been
//   pressable for `pressDelay` seconds of real time is tapped with the primary pointer at the
//   centre of its rect, once per showing and at most one tap per `pressDelay`. A button that
//   something else covers is clicked directly, with a warning naming it.
// - Walking: while the campaign's on-foot character (`game.third_person`) is shown, it is
//   walked along the shown level's "WalkRoute" (its child objects are the points, in order)
//   with the "Horizontal" and "Vertical" axes.
// - Driving: otherwise, the first shown player vehicle whose VehicleController is enabled
//   is driven along the level's "Route" by the same two axes: steering towards a point
//   `lookAhead` metres (more at speed) further along the path, throttle up to `cruiseSpeed`
//   on straights, braking ahead of a bend down to the speed its radius allows with
//   `cornerGrip` of sideways acceleration (never below `cornerSpeed`), easing off the power
//   while steering hard or sliding, and backing off when stuck. Past the route's last point,
//   or once a finish has hidden the driving HUD or frozen the vehicle, it brakes and lets go.
// The shown level is the first active entry of `game.levels`, then of `game.levelsM2`.
// Axes it set are set back to 0 when it is hidden or removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/session.h"
#include "platform/core/types.h"

class Gamemanager;
class VehicleController;
namespace engine {
class Button;
class RigidBody;
}  // namespace engine

class DemoDriver : public engine::Component {
  public:
    using ObjectList = std::vector<engine::Ref<engine::SceneObject>>;

    // The session's: true while the game plays itself. Starts false in every session.
    struct Mode {
        bool on = false;
    };
    static constexpr engine::PartValue<&Mode::on> demoMode{};

    engine::Ref<Gamemanager> game;  // optional: without it only buttons are pressed
    ObjectList buttons;
    ObjectList nextButtons;
    bool pressNext = true;
    float pressDelay = 1.5f;  // s of real time a button is left alone after it shows
    float cruiseSpeed = 70;   // km/h on straights
    float cornerSpeed = 15;   // km/h: the slowest it takes any corner
    float cornerGrip = 4;     // m/s² of sideways acceleration it allows itself in a bend
    float braking = 5;        // m/s² counted on when slowing for a bend
    float lookAhead = 7;      // m along the route to the steering point, at least
    float steerAngle = 20;    // degrees off the steering point that ask for full lock
    float walkReach = 0.5f;   // m: a walking point counts as reached this close

    void StartDemo() { demoMode = true; }
    void StopDemo() { demoMode = false; }

    void onFrame() override;
    void onHide() override;
    void onRemove() override;

    // What the driver is doing, for tests and logs: "idle", "walking", "driving", "arrived".
    std::string_view activity() const { return activity_; }

  private:
    struct Path {
        std::vector<engine::Vec2> points;  // x, z
        std::vector<float> along;          // distance from the first point
        float length() const { return along.empty() ? 0.f : along.back(); }
    };
    struct Watch {
        engine::Ref<engine::SceneObject> button;
        double since = -1;    // real time it became pressable, -1 while it is not
        bool tapped = false;  // tapped during this showing
        engine::KeptComponent<engine::Button> found;  // its Button, asked every frame
    };

    void pressButtons();
    void watchList(const ObjectList& list);
    bool walk(engine::SceneObject& walker);
    bool drive(engine::SceneObject& vehicle);
    engine::SceneObject* shownLevel() const;
    engine::SceneObject* drivenVehicle() const;
    // The driven car's parts, asked every frame.
    mutable engine::KeptComponent<VehicleController> car_;
    engine::KeptComponent<engine::RigidBody> carBody_;
    void loadPath(engine::SceneObject* level, const char* child, Path& path,
                  engine::SceneObject*& from);
    float cornerLimit(float s, float kmh) const;  // the speed allowed by the corners ahead, km/h
    engine::Vec2 pointAt(float s) const;
    void setAxes(float vertical, float horizontal);
    void releaseAxes();
    // `what` is one of the fixed names above (it is kept as a view, not copied).
    void setActivity(std::string_view what, const engine::SceneObject* subject);

    std::vector<Watch> watches_;
    double lastTap_ = -1e9;

    Path walkPath_, drivePath_;
    engine::SceneObject* walkFrom_ = nullptr;   // the level the walk path was read from
    engine::SceneObject* driveFrom_ = nullptr;  // the level the route was read from
    size_t walkNext_ = 0;
    size_t segment_ = 0;    // route segment the vehicle is on
    float stuckFor_ = 0;    // s at a standstill under throttle
    float reverseFor_ = 0;  // s left of backing off
    float lastSteer_ = 0;
    bool axesSet_ = false;
    std::string_view activity_ = "idle";
    std::string line_;  // the log line being written, kept for its room
};
