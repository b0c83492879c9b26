// The chase camera over a whole checkpoint level driven by the demo: whenever its view is the
// one shown, the camera is outside the car's body and above the ground.
#include <gtest/gtest.h>

#include "campaign_run.h"
#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "frontend/Garage.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/render/camera.h"
#include "platform/store/prefs_store.h"

using engine::PrefsStore;
using engine::SceneObject;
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

}  // namespace
