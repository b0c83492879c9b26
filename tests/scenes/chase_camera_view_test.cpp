// The chase camera over a whole checkpoint level driven by the demo: whenever its view is the
// one shown, the camera is outside the car's body and above the ground. And the camera through
// the moments that push it about: backing up with the wheel turned, a head-on crash into
// another car and a slide along a wall. It keeps a car length away, stays behind and above the
// car while it backs up, and no body but the car's own stands between the camera and the car.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "campaign_run.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/packages/chase_camera.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/store/prefs_store.h"

using engine::PrefsStore;
using engine::SceneObject;
using engine::Vec3;
using scenetest::at;

namespace {

TEST(ChaseCameraView, StaysOutsideTheCarAndAboveTheGroundForAWholeCheckpointLevel) {
    scenetest::registerGameTypes();
    engine::Engine e;
    e.setBuildList(scenetest::buildList());
    DemoDriver::demoMode = true;
    PrefsStore::SetInt("SelectMode", 1);
    Garage::_index = 1;
    LevelSelectionM2::LevelNo = 0;
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    Gamemanager& gm = *at(e, "GameManager").getComponent<Gamemanager>();
    SceneObject& car = *gm.player[1];
    int chased = 0, inside = 0, low = 0;
    const bool finished = scenetest::runUntil(
        e,
        [&] {
            engine::Camera* cam = engine::Camera::active(e);
            if (cam && cam->object().isChildOf(*gm.chaseCam) && car.activeInHierarchy()) {
                ++chased;
                // The car's body is about 2 x 1.6 x 5 m round its root.
                const engine::Vec3 local = car.inverseTransformPoint(cam->object().position());
                const engine::Vec3 p = cam->object().position();
                const bool in =
                    std::abs(local.x) < 1.1f && std::abs(local.z) < 2.7f && local.y < 1.2f;
                if (in || p.y < 0.3f)
                    ADD_FAILURE() << "at " << e.time().time << " s the camera is at (" << p.x
                                  << ", " << p.y << ", " << p.z << "), the car at ("
                                  << car.position().x << ", " << car.position().y << ", "
                                  << car.position().z << ")";
                if (in) ++inside;
                if (p.y < 0.3f) ++low;
            }
            return PrefsStore::GetInt("LevelM20") == 1;
        },
        90);
    ASSERT_TRUE(finished) << "the demo did not finish the level";
    EXPECT_GT(chased, 300) << "the chase view was hardly shown";
    EXPECT_EQ(inside, 0) << "frames with the camera inside the car";
    EXPECT_EQ(low, 0) << "frames with the camera under the ground";
}

// The first thing other than the car's own parts on the line from the camera to the car's
// middle; nullptr when the view is clear.
const SceneObject* blockerBetween(engine::Engine& e, const Vec3& camera, const SceneObject& car) {
    auto& world = e.service<engine::PhysicsWorld>();
    const Vec3 to = car.position() + Vec3(0, 0.6f, 0) - camera;
    const float reach = glm::length(to);
    const Vec3 dir = to / reach;
    Vec3 origin = camera;
    float left = reach;
    for (int i = 0; i < 8 && left > 0; ++i) {
        engine::RaycastHit hit;
        if (!world.raycast(origin, dir, left, hit)) return nullptr;
        if (hit.object && !hit.object->isChildOf(car)) return hit.object;
        origin = hit.point + dir * 0.02f;
        left -= hit.distance + 0.02f;
    }
    return nullptr;
}

TEST(ChaseCameraView, KeepsItsDistanceAndAClearViewBackingUpCrashingAndAlongAWall) {
    scenetest::registerGameTypes();
    engine::log::Capture quiet;
    engine::Engine e;
    e.setBuildList(scenetest::buildList());
    PrefsStore::SetInt("SelectMode", 0);
    Garage::_index = 0;
    LevelSelection::LevelNo = 4;  // the last story level starts driving at once
    ASSERT_TRUE(e.loadSceneNow("SampleScene"));
    Gamemanager& gm = *at(e, "GameManager").getComponent<Gamemanager>();
    SceneObject& car = *gm.player[0];
    SceneObject& other = *gm.player[1];
    auto& rig = *gm.chaseCam->getComponent<ChaseCamera>();
    auto& input = e.service<engine::Input>();
    for (int i = 0; i < 64; ++i) e.frame(scenetest::kDt);
    ASSERT_TRUE(car.activeInHierarchy());
    const Vec3 start = car.position();
    const engine::Quat facing = car.rotation();
    const Vec3 ahead = car.forward(), right = car.right();

    // Each moment from the same start, still.
    auto begin = [&] {
        car.setPositionAndRotation(start, facing);
        car.getComponent<engine::RigidBody>()->setVelocity({0, 0, 0});
        car.getComponent<engine::RigidBody>()->setAngularVelocity({0, 0, 0});
        rig.snap();
    };
    auto run = [&](const std::string& moment, double seconds, bool backingUp,
                   const std::function<void(double)>& steer) {
        SCOPED_TRACE(moment);
        int bad = 0;
        for (double t = 0; t < seconds; t += scenetest::kDt) {
            steer(t);
            e.frame(scenetest::kDt);
            if (t < 0.5) continue;  // the rig settles after the move to the start
            const Vec3 cam = gm.chaseCam->child(0)->child(0)->position();
            const Vec3 local = car.inverseTransformPoint(cam);
            const float away = glm::length(cam - car.position());
            const SceneObject* blocker = blockerBetween(e, cam, car);
            const bool wrong = away < rig.minDistance - 0.3f || blocker ||
                               (backingUp && (local.z > -2.7f || local.y < 1.6f));
            if (wrong && ++bad <= 3)
                ADD_FAILURE() << "at " << t << " s the camera is " << away
                              << " m from the car, at (" << local.x << ", " << local.y << ", "
                              << local.z << ") in the car's frame"
                              << (blocker ? ", behind " + blocker->path() : std::string());
        }
        EXPECT_EQ(bad, 0) << "frames with the camera too close, in front or blocked";
        input.clearAxisOverride("Vertical");
        input.clearAxisOverride("Horizontal");
    };

    begin();
    run("backing up, the wheel turned after 2 s", 5, true, [&](double t) {
        input.setAxisOverride("Vertical", -1);
        input.setAxisOverride("Horizontal", t > 2 ? 1.f : 0.f);
    });

    // The other car 40 m ahead, facing this one and driven by the same pedal.
    other.setActive(true);
    other.getComponent<VehicleController>()->setEnabled(true);
    other.setPositionAndRotation(start + ahead * 40.f + Vec3(0, 0.3f, 0),
                                 engine::Quat(glm::radians(Vec3(0, 180, 0))) * facing);
    begin();
    run("a head-on crash", 6, false, [&](double) { input.setAxisOverride("Vertical", 1); });
    other.getComponent<VehicleController>()->setEnabled(false);
    other.setActive(false);

    // A wall across the way 9 m behind the car, backed into.
    SceneObject& back = e.createObject("TestWallBehind");
    back.setPositionAndRotation(start - ahead * 9.f + Vec3(0, 2, 0), facing);
    back.addComponent<engine::BoxCollider>().size = {30, 4, 1};
    begin();
    run("backing into a wall", 4, true, [&](double) { input.setAxisOverride("Vertical", -1); });
    back.setActive(false);

    // A long wall 3 m to the right, the car steered into it at full gas.
    SceneObject& wall = e.createObject("TestWall");
    wall.setPositionAndRotation(start + right * 3.5f + ahead * 40.f + Vec3(0, 2, 0), facing);
    auto& box = wall.addComponent<engine::BoxCollider>();
    box.size = {1, 4, 90};
    begin();
    run("sliding along a wall", 6, false, [&](double t) {
        input.setAxisOverride("Vertical", 1);
        input.setAxisOverride("Horizontal", t < 1.5 ? 0.6f : 0.2f);
    });
}

}  // namespace
