/*
 * Checks the vehicle selection screen: its state on opening, paging, buying, leaving and the bars
 * that rate a vehicle. A test builds the scene, runs a frame so that start-up is done, then calls
 * operations directly or by name through the engine. Money and ownership live in PrefsStore and
 * the chosen index in a static member, so they outlast a scene; values that start-up must see are
 * stored before open().
 */
#include <gmock/gmock.h>

#include <string>

#include "frontend_fixture.h"
#include "platform/core/device.h"
#include "platform/packages/ad_service.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/text_label.h"
#include "screens.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fronttest {
namespace {

class VehicleSelectionTest : public FrontendTest {
  protected:
    // Refills `s` with pointers into the new scene, so pointers taken from an earlier open() must
    // not be used afterwards.
    void open(int vehicles = 3) {
        e.buildScene("Selection", [&](Engine& en) { buildSelection(en, s, vehicles); });
        frame();
    }
    std::string shownPrice() const { return text(*s.price); }
    SelectionScene s;
};

TEST_F(VehicleSelectionTest, StartUpShowsVehicleZeroWithPriceZero) {
    // These stand for leftovers of an earlier visit: index 2 has to fall back to 0 and the slowed
    // time scale to 1, while the garage's index must survive.
    VehicleSelectionN::_index = 2;
    Garage::_index = 1;
    e.setTimeScale(0.25f);
    open();
    EXPECT_EQ(VehicleSelectionN::_index, 0);
    EXPECT_EQ(Garage::_index, 1);  // the garage's selection is not this screen's
    // The test does not store this entry; start-up does. Vehicle 0 therefore counts as owned,
    // which fits the price of 0 and Select being offered in place of Buy.
    EXPECT_EQ(PrefsStore::GetInt("Vehicle0"), 1);
    EXPECT_EQ(e.timeScale(), 1.f);
    EXPECT_EQ(e.service<Device>().sleepTimeout(), Device::NeverSleep);
    EXPECT_EQ(shownPrice(), "0");
    EXPECT_FALSE(s.buy->activeSelf());
    EXPECT_TRUE(s.select->activeSelf());
    EXPECT_THAT(s.visible(), ElementsAre(0));
    EXPECT_TRUE(AdService::requests().empty());
    EXPECT_TRUE(errors().empty());
}

// No wrapping: the end buttons change only when paging past an end, and stay as they are
// when moving back inward.
TEST_F(VehicleSelectionTest, PagingStopsAtTheEnds) {
    // Vehicle 2 is owned before the screen opens, so its price reads 0 in the steps below while
    // vehicle 1 still costs 1000.
    PrefsStore::SetInt("Vehicle2", 1);
    open();
    struct Step {
        const char* op;
        int index;
        const char* price;
        bool leftEnd, rightEnd;
    };
    const Step steps[] = {
        {"Left", 0, "0", true, false},    {"Right", 1, "1000", true, false},
        {"Right", 2, "0", true, false},   {"Right", 2, "0", false, true},
        {"Left", 1, "1000", false, true}, {"Left", 0, "0", false, true},
        {"Left", 0, "0", true, false},
    };
    // Both start as the opposite of what the first step expects. Left at index 0 stays at 0 and
    // must switch both objects, not just one.
    s.leftEnd->setActive(false);
    s.rightEnd->setActive(true);
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.op) + " to " + std::to_string(st.index));
        ASSERT_TRUE(e.call(*s.v, st.op));
        EXPECT_EQ(VehicleSelectionN::_index, st.index);
        EXPECT_EQ(shownPrice(), st.price);
        EXPECT_EQ(s.buy->activeSelf(), std::string(st.price) != "0");
        EXPECT_EQ(s.leftEnd->activeSelf(), st.leftEnd);
        EXPECT_EQ(s.rightEnd->activeSelf(), st.rightEnd);
        EXPECT_THAT(s.visible(), ElementsAre(st.index));
    }
}

// Both screens buy the same way: the store ends up identical after the same presses.
TEST_F(VehicleSelectionTest, BuysExactlyAsTheGarageDoes) {
    struct Case {
        const char* name;
        int balance;
        int page;  // how many Right presses before Buy
        bool panel0, panel1;
    };
    // Vehicle 2 costs 2500 and vehicle 1 costs 1000. A purchase opens panel1, too little money
    // opens panel0, and Buy on an owned vehicle opens neither and takes nothing.
    const Case cases[] = {
        {"exact balance", 2500, 2, false, true},
        {"one coin short", 999, 1, true, false},
        {"owned vehicle", 50, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int> after[2];
        for (int screen = 0; screen < 2; ++screen) {
            PrefsStore::use(std::make_shared<MemoryStore>());  // each case from an empty store
            PrefsStore::SetInt("TotalCash", c.balance);
            GarageScene g;
            if (screen == 0) {
                e.buildScene("Garage", [&](Engine& en) { buildGarage(en, g); });
            } else {
                e.buildScene("Selection", [&](Engine& en) { buildSelection(en, s); });
            }
            frame();
            // Going through the common base lets the same operation names drive either screen, so
            // the two runs differ in nothing but the component.
            Component& comp = screen == 0 ? static_cast<Component&>(*g.g) : *s.v;
            for (int i = 0; i < c.page; ++i) e.call(comp, "Right");
            e.call(comp, "Buy");
            after[screen] = store();
            SceneObject* p0 = screen == 0 ? g.panel0 : s.panel0;
            SceneObject* p1 = screen == 0 ? g.panel1 : s.panel1;
            EXPECT_EQ(p0->activeSelf(), c.panel0) << screen;
            EXPECT_EQ(p1->activeSelf(), c.panel1) << screen;
        }
        // The whole stores are compared, so a key that just one screen writes fails here too. The
        // cash check below then needs to look at one of them.
        EXPECT_EQ(after[0], after[1]);
        EXPECT_EQ(after[1]["TotalCash"], c.panel1 ? 0 : c.balance);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(VehicleSelectionTest, OkClosesBothPanelsAfterAPurchase) {
    PrefsStore::SetInt("TotalCash", 1000);
    open();
    s.v->Right();
    s.v->Buy();
    EXPECT_TRUE(s.panel1->activeSelf());
    EXPECT_EQ(shownPrice(), "0");
    // The purchase opened panel1 alone. The other panel is opened by hand so that Ok has two to
    // close.
    s.panel0->setActive(true);
    s.v->Ok();
    EXPECT_FALSE(s.panel0->activeSelf());
    EXPECT_FALSE(s.panel1->activeSelf());
}

TEST_F(VehicleSelectionTest, BothWaysOutLoadMainmanu) {
    for (const char* op : {"SelectVehicle", "Back"}) {
        SCOPED_TRACE(op);
        open();
        // open() puts the index back to 0, so one Right gives 1 in both rounds. Being static, the
        // index is still 1 after the other scene has loaded.
        s.v->Right();
        ASSERT_TRUE(e.call(*s.v, op));
        frame();
        EXPECT_EQ(e.sceneName(), "Mainmanu");
        EXPECT_EQ(VehicleSelectionN::_index, 1);
    }
}

TEST_F(VehicleSelectionTest, ShowCarMovesOnlyTheBars) {
    open();
    // With frames of 1/64 s a speed of 64 makes 64 x 1/64 = 1, enough for the bars to arrive at
    // their values within a single frame.
    s.v->Bar_speed = 64;
    ASSERT_TRUE(e.call(*s.v, "ShowCar", Arg(1)));
    frame();
    // ShowCar does write the index, but the price and the vehicle on display remain those of
    // vehicle 0.
    EXPECT_EQ(VehicleSelectionN::_index, 1);
    EXPECT_EQ(shownPrice(), "0");
    EXPECT_THAT(s.visible(), ElementsAre(0));
    EXPECT_FLOAT_EQ(s.speedBar->fillAmount, 0.6f);
    EXPECT_FLOAT_EQ(s.handlingBar->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(s.gripBar->fillAmount, 0.4f);
    EXPECT_FLOAT_EQ(s.brakeBar->fillAmount, 0.3f);
}

TEST_F(VehicleSelectionTest, ShortListsEndTheStepWithAnErrorLine) {
    e.buildScene("Selection", [&](Engine& en) {
        buildSelection(en, s, 3, [](VehicleSelectionN& v) {
            // One entry is left in each list, enough for start-up to show vehicle 0 without an
            // error. The first access to entry 1 is then what fails.
            v.VehiclePrice.resize(1);
            v.Panel.resize(1);
        });
    });
    frame();
    EXPECT_TRUE(errors().empty());
    e.call(*s.v, "Right");  // through the engine's guard, as a button press is
    e.call(*s.v, "Ok");
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_THAT(errors()[0], HasSubstr("field 'VehiclePrice' has no entry 1"));
    EXPECT_THAT(errors()[1], HasSubstr("'Selection'"));
    EXPECT_THAT(errors()[1], HasSubstr("field 'Panel' has no entry 1"));
}

}  // namespace
}  // namespace fronttest
