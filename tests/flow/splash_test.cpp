// The boot screen: orientation, the advert requests and the hand-over to the garage, in time.
#include "flow/Splash.h"

#include <gtest/gtest.h>

#include "flow/flow_types.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/packages/ad_service.h"
#include "support/fresh_session.h"

using namespace engine;

namespace {

// 1/64 has an exact binary form, so frame times add up without rounding. The first test can thus
// compare times with EXPECT_EQ, and 2 seconds are exactly 128 frames.
constexpr double kDt = 1.0 / 64;

class SplashTest : public ::testing::Test {
  protected:
    // The splash scene holds one object with the component under test. The garage is a stub that
    // only reports success, so its load is recorded without building a screen.
    void SetUp() override {
        registerFlowTypes(testsupport::session().types());
        auto stub = [](Engine&, std::string&) { return true; };
        e.setBuildList({{"Splash",
                         [](Engine& en, std::string&) {
                             en.createObject("Splash").addComponent<Splash>();
                             return true;
                         }},
                        {"Garage", stub}});
    }
    Engine e;
};

TEST_F(SplashTest, AdvertsThenTheGarageAtFiveAndAHalfSeconds) {
    // Starts from Portrait so that the landscape check below proves a change.
    e.service<Device>().setOrientation(ScreenOrientation::Portrait);
    ASSERT_TRUE(e.loadSceneNow("Splash"));
    e.frame(kDt);
    EXPECT_EQ(e.service<Device>().orientation(), ScreenOrientation::LandscapeLeft);
    const double start = e.time().time;  // the start-up ran in this frame
    const uint64_t startFrame = e.time().frameCount;
    e.runFor(7, kDt);

    struct Row {
        double t;
        std::string what;
        uint64_t frame;
    };
    std::vector<Row> rows;
    for (const auto& r : AdService::requests())
        rows.push_back({r.time - start, std::string(r.operation), r.frame - startFrame});
    // Entry 0 is the splash scene's own load. Load rows carry frame 0, which the comparison below
    // takes as not checked.
    for (size_t i = 1; i < e.loadHistory().size(); ++i)
        rows.push_back({e.loadHistory()[i].time - start, "load " + e.loadHistory()[i].name, 0});
    const std::vector<Row> expected = {
        {2, "ShowInterstitial", 128},
        {2.5, "ShowAdaptiveBannerTop", 160},
        {2.5, "ShowRectangleBannerBottomLeft", 160},
        {2.5, "HideAllBanners", 160},
        {5.5, "load Garage", 0},
    };
    // Stops on a size mismatch, since the loop indexes `expected` by the rows found.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].t, expected[i].t) << i;
        EXPECT_EQ(rows[i].what, expected[i].what) << i;
        if (expected[i].frame) {
            EXPECT_EQ(rows[i].frame, expected[i].frame) << i;
        }
    }
    EXPECT_EQ(e.sceneName(), "Garage");
    EXPECT_EQ(e.loadHistory().size(), 2u);
    // The banners were asked for and then hidden within frame 160, so none is left up.
    EXPECT_TRUE(AdService::shownBanners().empty());
}

TEST_F(SplashTest, TheGarageLoadsOnTimeWhateverTheFrameRate) {
    // At 60 fps the waits snap to the first frame at or after each due time.
    ASSERT_TRUE(e.loadSceneNow("Splash"));
    // 1/60 is not exact in binary, which is why the lower bound allows 1e-9. The upper bound is
    // 5.55 seconds, and the run of 6 covers it.
    e.frame(1.0 / 60);
    const double start = e.time().time;
    e.runFor(6, 1.0 / 60);
    ASSERT_EQ(e.loadHistory().size(), 2u);
    const double at = e.loadHistory()[1].time - start;
    EXPECT_GE(at, 5.5 - 1e-9);
    EXPECT_LT(at, 5.5 + 1.0 / 60 * 3);  // three waits, each at most a frame late
}

}  // namespace
