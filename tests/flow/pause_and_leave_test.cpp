// Pause, resume, restart, next level and the ways out of a level; the level timer.
#include "campaign_fixture.h"
#include "flow/Timmmer.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "platform/core/device.h"
#include "platform/core/registry_builder.h"
#include "platform/packages/ad_service.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/text_label.h"
#include "support/fresh_session.h"

using namespace engine;
using namespace flowtest;

namespace {

// Probes reach the running test's list through this pointer. It is null outside a PauseTest, so a
// callback that comes then writes nothing.
std::vector<std::string>* gSeen = nullptr;

// Sits on the pause panel and notes when it is shown and hidden.
struct PanelProbe : Component {
    void onShow() override {
        if (gSeen) gSeen->push_back("show");
    }
    void onHide() override {
        if (gSeen) gSeen->push_back("hide");
    }
};

class PauseTest : public CampaignTest {
  protected:
    void SetUp() override {
        CampaignTest::SetUp();
        registerType<PanelProbe>(testsupport::session().types(), "PanelProbe");
        gSeen = &seen;
    }
    void TearDown() override {
        // Cleared before the base teardown, because `seen` belongs to the derived class and is
        // destroyed before anything the base class owns.
        gSeen = nullptr;
        CampaignTest::TearDown();
    }
    float drag(const std::string& car) { return obj(car).getComponent<RigidBody>()->drag; }
    std::vector<std::string> seen;
};

// Both halves form one table timed from the watch call: the pause covers seconds 0 to 1 and the
// resume starts at 1. The banner at 1.5 is therefore half a second after the resume. Panel2 has no
// "off" entry, so the resume leaves it on.
TEST_F(PauseTest, PauseAndResumeInModeOne) {
    load(0, 2);
    run(2);
    watch({"Panel1", "Panel2"});
    e.call(gm(), "PauseGmae");
    EXPECT_FLOAT_EQ(drag("Car0"), 5);
    Timeline t = record(1);
    EXPECT_FLOAT_EQ(e.timeScale(), 1);  // pausing does not stop time
    e.call(gm(), "ResumeGmae");
    EXPECT_FLOAT_EQ(drag("Car0"), 0.01f);
    Timeline rest = record(1);
    t.insert(t.end(), rest.begin(), rest.end());
    EXPECT_EQ(t, (Timeline{{kDt, "Panel1 on"},
                           {kDt, "Panel2 on"},
                           {1 + kDt, "Panel1 off"},
                           {1.5, "ad ShowBannerTopLeft"}}));
}

TEST_F(PauseTest, ResumeWithoutPauseByMode) {
    struct Case {
        int mode;
        std::vector<std::string> panelSees;
        Timeline ads;
    };
    const std::vector<Case> cases = {
        // Mode 1: the banner routine shows the panel and the resume hides it in one go.
        {0, {"show", "hide"}, {{0.5, "ad ShowBannerTopLeft"}}},
        {1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        startCase();
        load(c.mode, 1);
        run(2);
        obj("Panel1").addComponent<PanelProbe>();
        // Cleared after the probe is added, so that neither the level's start nor the adding
        // itself counts.
        seen.clear();
        watch({});
        e.call(gm(), "ResumeGmae");
        // Read before any frame runs, because the show and the hide both happen inside the call. A
        // check made once per frame would see a panel that never changed.
        EXPECT_EQ(seen, c.panelSees);
        EXPECT_FALSE(shown("Panel1"));
        EXPECT_FLOAT_EQ(drag("Car0"), 0.01f);
        EXPECT_EQ(record(1), c.ads);
    }
}

TEST_F(PauseTest, PauseBrakesTheChosenVehicleNotTheOneDrivenInLevelOne) {
    // Vehicle 2 is chosen through the third argument. Its body gets the braking drag of 5, while
    // Car5 keeps 0.
    load(0, 1, 2);
    frame();
    e.call(gm(), "PauseGmae");
    EXPECT_FLOAT_EQ(drag("Car2"), 5);
    EXPECT_FLOAT_EQ(drag("Car5"), 0);
}

TEST_F(PauseTest, NextAdvancesTheModesSelectionOrLeavesAfterTheLast) {
    struct Case {
        int mode, level;
        int expectedSelection;
        std::vector<std::string> loads;
    };
    // The last selection is 4 in mode 0 and 2 in mode 1. From 3 the call moves on to 4 and reloads
    // the level scene; from 4 it keeps the selection and loads the way-out scene instead.
    const std::vector<Case> cases = {
        {0, 3, 4, {"SampleScene"}}, {0, 4, 4, {"Loading 1"}},
        {1, 1, 2, {"SampleScene"}},                 // three mode-2 levels in the fixture
        {1, 2, 2, {"Loading 1"}},   {2, 1, 1, {}},  // invalid mode: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
        startCase();
        load(c.mode, c.level);
        const size_t before = e.loadHistory().size();
        frame();
        e.call(gm(), "next");
        frame();
        frame();
        std::vector<std::string> loads;
        for (size_t i = before; i < e.loadHistory().size(); ++i)
            loads.push_back(e.loadHistory()[i].name);
        EXPECT_EQ(loads, c.loads);
        // Mode 1 keeps its selection apart from mode 0. The invalid mode 2 is read from
        // LevelSelection, where 1 must still stand.
        EXPECT_EQ(c.mode == 1 ? LevelSelectionM2::LevelNo : LevelSelection::LevelNo,
                  c.expectedSelection);
    }
}

TEST_F(PauseTest, WaysOutOfTheLevel) {
    load(0, 2);
    frame();
    watch({});
    e.call(gm(), "Homme");
    Timeline t = record(0.5);
    e.call(gm(), "Homme");  // the second press dies with the scene
    // Runs to 2.5 seconds, past the 1.5 at which the second press would have loaded had its wait
    // lived on. The table holds one load, at 1, from the first press.
    Timeline rest = record(2);
    t.insert(t.end(), rest.begin(), rest.end());
    EXPECT_EQ(t, (Timeline{{0, "ad HideAllBanners"},
                           {0.5, "ad HideAllBanners"},
                           {1, "ad ShowBannerTopLeft"},
                           {1, "load Loading 1"}}));

    load(0, 2);
    frame();
    watch({});
    e.call(gm(), "GarageScene");
    EXPECT_EQ(record(0.1), (Timeline{{0, "load Garage"}}));

    load(0, 3);
    frame();
    watch({});
    e.call(gm(), "Restart");
    // The reloaded level sets itself up again in its first frame.
    EXPECT_EQ(record(0.1), (Timeline{{0, "load SampleScene"}, {kDt, "ad HideAllBanners"}}));
    EXPECT_EQ(LevelSelection::LevelNo, 3);
}

TEST_F(PauseTest, TimerTextFollowsMinutesAndEvenRoundedSeconds) {
    load(0, 2);
    frame();
    SceneObject& holder = e.createObject("Timer", &obj("Hud"));
    auto& label = holder.addComponent<TextLabel>();
    auto& timer = holder.addComponent<Timmmer>();
    timer.timer = label.ref<TextLabel>();
    // Halves round to the even second: 0.5 gives 0, 1.5 gives 2 and 62.5 gives 62, shown as 01:02.
    // Rounding carries into the minutes, as 59.5 becomes 60 and so 01:00. Minutes are not turned
    // into hours, so 6000 gives 100:00.
    const std::vector<std::pair<float, const char*>> cases = {
        {0, "00:00"},     {0.5f, "00:00"},  {1.5f, "00:02"},  {59.4f, "00:59"},
        {59.5f, "01:00"}, {62.5f, "01:02"}, {61.6f, "01:02"}, {6000, "100:00"},
    };
    for (auto [seconds, expected] : cases) {
        timer.UpdateLevelTimer(seconds);
        EXPECT_EQ(label.text, expected) << seconds;
    }
}

TEST_F(PauseTest, TimerCountsWhileShownAndSetAndHoldsWhileHidden) {
    load(0, 2);
    frame();
    // The timer's object hangs under Hud, so Hud has to be shown for it to count.
    obj("Hud").setActive(true);
    SceneObject& holder = e.createObject("Timer", &obj("Hud"));
    auto& label = holder.addComponent<TextLabel>();
    auto& timer = holder.addComponent<Timmmer>();
    timer.timer = label.ref<TextLabel>();
    timer.timmer = true;
    run(2);  // the start-up frame counts too
    EXPECT_FLOAT_EQ(timer.totalTime(), 2);
    EXPECT_EQ(label.text, "00:02");
    EXPECT_EQ(e.service<Device>().sleepTimeout(), Device::NeverSleep);

    e.call(gm(), "PauseGmae");  // the timer goes on under the pause panel
    run(1);
    EXPECT_FLOAT_EQ(timer.totalTime(), 3);
    // Hiding the parent is enough to stop the count: the five hidden seconds add nothing, and the
    // total goes on from 3 instead of starting again.
    obj("Hud").setActive(false);
    run(5);
    obj("Hud").setActive(true);
    run(1);
    EXPECT_FLOAT_EQ(timer.totalTime(), 4);
    // The object is still shown here, so the flag alone holds the total at 4.
    timer.timmer = false;
    run(1);
    EXPECT_FLOAT_EQ(timer.totalTime(), 4);
}

}  // namespace
