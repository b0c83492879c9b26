// The story levels' cutscene shots, played through as a player sees them (the intros in
// full, then the demo's own drive to the finish scenes): whenever a camera other than the
// chase camera or the walker's is the one shown, its horizon is level (no roll), it stands
// above the ground, it looks no steeper than 60 degrees down and never up at the sky, and no
// wall stands right in front of it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "campaign_run.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/store/prefs_store.h"

using engine::PrefsStore;
using engine::SceneObject;
using scenetest::at;

namespace {

struct Shots {
    std::set<std::string> cameras;  // every cutscene camera seen
    int frames = 0;
    int bad = 0;  // frames with a bad shot (the first few are reported)
};

// Checks the shown camera this frame when it is a cutscene's.
void checkShot(engine::Engine& e, Gamemanager& gm, Shots& shots, const std::string& level) {
    engine::Camera* cam = engine::Camera::active(e);
    if (!cam || cam->object().isChildOf(*gm.chaseCam) || cam->object().isChildOf(*gm.third_person))
        return;
    SceneObject& o = cam->object();
    shots.cameras.insert(o.path());
    ++shots.frames;
    const engine::Vec3 p = o.position(), right = o.right(), forward = o.forward();
    const float pitchDown = std::asin(std::clamp(-forward.y, -1.f, 1.f)) * 57.2958f;
    const bool level_ = std::abs(right.y) < 0.02f && o.up().y > 0;
    engine::RaycastHit hit;
    const bool walled = e.service<engine::PhysicsWorld>().raycast(p, forward, 12, hit) &&
                        std::abs(hit.normal.y) < 0.5f;
    if ((!level_ || p.y < 1.0f || pitchDown < -2 || pitchDown > 60 || walled) && ++shots.bad <= 3)
        ADD_FAILURE() << level << ": at " << e.time().time << " s '" << o.path() << "' at (" << p.x
                      << ", " << p.y << ", " << p.z << "), roll sine " << right.y << ", pitch down "
                      << pitchDown
                      << (walled ? ", a wall " + std::to_string(hit.distance) + " m ahead"
                                 : std::string());
}

TEST(CutsceneShots, AreLevelAndAboveTheGroundInEveryStoryLevel) {
    const char* finishKeys[] = {"Level0", "Level1", "Level2", "Level3", "Level4"};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE("story level " + std::to_string(n));
        scenetest::CaseSession fresh;  // each level as the app starts it
        engine::Engine e;
        e.setBuildList(scenetest::buildList());
        PrefsStore::SetInt("SelectMode", 0);
        Garage::_index = 1;
        LevelSelection::LevelNo = n;
        ASSERT_TRUE(e.loadSceneNow("SampleScene"));
        Gamemanager& gm = *at(e, "GameManager").getComponent<Gamemanager>();
        Shots shots;
        const std::string name = "story level " + std::to_string(n);
        // The intro as it plays untouched, then the demo takes over to the finish and its scene.
        scenetest::runUntil(
            e,
            [&] {
                checkShot(e, gm, shots, name);
                return false;
            },
            9);
        DemoDriver::demoMode = true;
        double finishedAt = -1;
        scenetest::runUntil(
            e,
            [&] {
                // The demo's "next" moves the selection on; the next level would load next frame.
                if (LevelSelection::LevelNo != n) return true;
                checkShot(e, gm, shots, name);
                if (finishedAt < 0 && PrefsStore::GetInt(finishKeys[n]) == 1)
                    finishedAt = e.time().time;
                return finishedAt >= 0 && e.time().time > finishedAt + 12;
            },
            150);
        EXPECT_GE(finishedAt, 0) << "the level did not finish";
        EXPECT_GT(shots.frames, 60) << "hardly a cutscene shot seen";
        EXPECT_EQ(shots.bad, 0) << "frames with a bad shot";
        for (const std::string& c : shots.cameras)
            EXPECT_EQ(c.rfind("Levels/Level" + std::to_string(n) + "/", 0), 0u)
                << c << " shown in " << name;
    }
}

}  // namespace
