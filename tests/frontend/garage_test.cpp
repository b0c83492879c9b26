/*
 * Drives the garage screen through its buttons and checks the visible vehicle, price, store, stat
 * bars, adverts and error lines. Tests load the scene, mostly through open(), then press buttons
 * by name with e.call or directly on the component, and look at the objects in `s`. Garage::_index
 * and the PrefsStore outlive the scene, so a test that needs leftover state sets it before
 * loading.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>

#include "frontend_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/mathf.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_types.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/prefs_store.h"
#include "screens.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fronttest {
namespace {

class GarageTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The lambda reads `vehicles` and `tweak` when the scene loads, so a test must set them
        // before open(). Each load fills `s` with the objects of the new scene.
        sceneBuilder("Garage", [this](Engine& en) { buildGarage(en, s, vehicles, tweak); });
    }
    // Loads the garage and runs its first frame (on-enable at the load, start-up in the frame).
    void open() {
        // A failed assertion here ends open() only, and the calling test goes on.
        ASSERT_TRUE(e.loadSceneNow("Garage"));
        frame();
    }
    std::string shownPrice() const { return text(*s.price); }

    GarageScene s;
    int vehicles = 3;
    std::function<void(Garage&)> tweak;
};

TEST_F(GarageTest, StartUpBeginsAtOwnedVehicleZeroWhateverWasLeftBehind) {
    // Leftovers of an earlier visit: the static index and the engine's time scale outlive a scene,
    // so the start-up has to put them back, to 0 and 1.
    Garage::_index = 2;
    e.setTimeScale(0.5f);
    PrefsStore::SetInt("TotalCash", 1234);
    open();

    EXPECT_EQ(Garage::_index, 0);
    // The test never wrote this key; the start-up itself grants vehicle 0.
    EXPECT_EQ(PrefsStore::GetInt("Vehicle0"), 1);
    EXPECT_EQ(e.timeScale(), 1.f);
    EXPECT_EQ(e.service<Device>().sleepTimeout(), Device::NeverSleep);
    EXPECT_EQ(shownPrice(), "Owned");
    EXPECT_EQ(text(*s.coins), "1234");
    EXPECT_FALSE(s.buy->activeSelf());
    EXPECT_TRUE(s.select->activeSelf());
    EXPECT_FALSE(s.lock->activeSelf());
    EXPECT_THAT(s.visible(), ElementsAre(0));
    EXPECT_THAT(AdService::operations(), ElementsAre("ShowAdaptiveBannerTop"));
    EXPECT_TRUE(errors().empty());
}

// Paging wraps at both ends; each page shows price or "Owned", the matching buttons and lock,
// and exactly one vehicle. V2 is owned from an earlier purchase.
TEST_F(GarageTest, PagingWrapsAndRefreshesTheDisplay) {
    PrefsStore::SetInt("Vehicle2", 1);
    PrefsStore::SetInt("Vehicle1", 2);  // any value but 1 is not owned
    open();
    struct Step {
        const char* op;
        int index;
        const char* price;
        bool buy, select, lock;
    };
    // Each step starts from the index the one before left, so the order of the rows matters. With
    // three vehicles, Right from 2 gives 0 and Left from 0 gives 2.
    const Step steps[] = {
        {"Right", 1, "1000", true, false, true},   {"Right", 2, "Owned", false, true, false},
        {"Right", 0, "Owned", false, true, false}, {"Left", 2, "Owned", false, true, false},
        {"Left", 1, "1000", true, false, true},    {"Left", 0, "Owned", false, true, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.op) + " to " + std::to_string(st.index));
        ASSERT_TRUE(e.call(*s.g, st.op));
        EXPECT_EQ(Garage::_index, st.index);
        EXPECT_EQ(shownPrice(), st.price);
        EXPECT_EQ(s.buy->activeSelf(), st.buy);
        EXPECT_EQ(s.select->activeSelf(), st.select);
        EXPECT_EQ(s.lock->activeSelf(), st.lock);
        EXPECT_THAT(s.visible(), ElementsAre(st.index));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(GarageTest, PagingPutsTheVehicleLeftBehindOnTheShowroomSpot) {
    open();
    // Moved and turned so that paging away shows what it resets: the position goes to the showroom
    // spot at (0, 0, 5), while the turn of 90 degrees stays.
    s.vehicles[0]->setPosition(Vec3(7, 1, -2));
    s.vehicles[0]->setEulerAngles(Vec3(0, 90, 0));
    s.g->Right();
    EXPECT_EQ(s.vehicles[0]->position(), Vec3(0, 0, 5));
    EXPECT_NEAR(s.vehicles[0]->eulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(s.vehicles[1]->position(), Vec3(3, 0, 0));  // the arriving one stays where it is
    s.g->Left();
    EXPECT_EQ(s.vehicles[1]->position(), Vec3(0, 0, 5));
}

TEST_F(GarageTest, ASingleVehicleStaysAtZeroBothWays) {
    // With one vehicle, first and last are the same, so both wraps land on 0.
    vehicles = 1;
    open();
    s.g->Left();
    EXPECT_EQ(Garage::_index, 0);
    s.g->Right();
    EXPECT_EQ(Garage::_index, 0);
    EXPECT_THAT(s.visible(), ElementsAre(0));
}

// Balance against price: equal buys (and leaves 0), one coin short shows Panel[0] and writes
// nothing, an owned vehicle changes nothing.
TEST_F(GarageTest, BuyingTable) {
    struct Case {
        const char* name;
        int balance;
        bool ownedBefore;
        bool bought;
        bool panel0, panel1;
    };
    // Vehicle 1 costs 1000, so a balance of 5000 leaves 4000. A purchase opens Panel[1] and a
    // refusal Panel[0]; buying an owned vehicle opens neither.
    const Case cases[] = {
        {"exact balance", 1000, false, true, false, true},
        {"one coin short", 999, false, false, true, false},
        {"plenty", 5000, false, true, false, true},
        {"already owned", 5000, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsStore::use(std::make_shared<MemoryStore>());  // each case from an empty store
        PrefsStore::SetInt("TotalCash", c.balance);
        if (c.ownedBefore) PrefsStore::SetInt("Vehicle1", 1);
        open();
        s.g->Right();
        // Taken after the start-up has written Vehicle0 and after the paging, so a difference
        // comes from Buy. Comparing whole stores also catches a write to some other key.
        const auto before = store();
        ASSERT_TRUE(e.call(*s.g, "Buy"));
        EXPECT_EQ(s.panel0->activeSelf(), c.panel0);
        EXPECT_EQ(s.panel1->activeSelf(), c.panel1);
        if (c.bought) {
            auto expected = before;
            expected["TotalCash"] = c.balance - 1000;
            expected["Vehicle1"] = 1;
            EXPECT_EQ(store(), expected);
        } else {
            EXPECT_EQ(store(), before);
        }
        const bool owned = c.bought || c.ownedBefore;
        EXPECT_EQ(shownPrice(), owned ? "Owned" : "1000");
        EXPECT_EQ(text(*s.coins), std::to_string(PrefsStore::GetInt("TotalCash")));
        EXPECT_EQ(s.select->activeSelf(), owned);
        EXPECT_EQ(s.lock->activeSelf(), !owned);
    }
}

TEST_F(GarageTest, APriceBelowZeroAddsCoinsOnlyUpToTheLimit) {
    // 2147483642 coins minus a price of -2147483648 would be 4294967290, beyond what an int holds.
    // The balance must stop at 2147483647 instead of wrapping round to -6, and the vehicle still
    // counts as bought.
    PrefsStore::SetInt("TotalCash", std::numeric_limits<int>::max() - 5);
    open();
    s.g->VehiclePrice[1] = std::numeric_limits<int>::min();
    s.g->Right();
    ASSERT_TRUE(e.call(*s.g, "Buy"));
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), std::numeric_limits<int>::max());
    EXPECT_EQ(PrefsStore::GetInt("Vehicle1"), 1);
}

TEST_F(GarageTest, NotOwnedLookGoesOnOwnRendererAndStaysAfterPurchase) {
    PrefsStore::SetInt("TotalCash", 10000);
    open();
    auto materialOf = [&](int i) {
        return s.vehicles[static_cast<size_t>(i)]->getComponent<MeshRenderer>()->sharedMaterial();
    };
    EXPECT_EQ(materialOf(0), s.body);  // owned: untouched
    s.g->Right();
    EXPECT_EQ(materialOf(1), s.lockedLook1);
    s.g->Right();
    EXPECT_EQ(materialOf(2), s.body);  // no material for index 2
    // Back to vehicle 1, which has its locked look on. Buying changes the price text to "Owned"
    // but does not bring the body material back.
    s.g->Left();
    s.g->Buy();
    EXPECT_EQ(shownPrice(), "Owned");
    EXPECT_EQ(materialOf(1), s.lockedLook1);
}

// The on-enable step at the load eases toward the stats of the index left from the last
// visit; the start-up then resets the index and the frames ease toward vehicle 0.
TEST_F(GarageTest, BarsEaseOnEnableTowardTheLeftoverIndexThenVehicleZero) {
    frame();  // a frame before the load, so the load's on-enable sees a frame time
    Garage::_index = 2;
    ASSERT_TRUE(e.loadSceneNow("Garage"));
    // The share of the remaining gap that a step closes is Bar_speed times the frame time; 1/16
    // matches a speed of 4 at 1/64 second.
    const float t = 1.f / 16;
    // The bars start at 0, so the first step takes speed to 0.80 / 16 = 0.05, toward the stats of
    // vehicle 2.
    const float afterEnable[4] = {0.80f * t, 0.70f * t, 0.90f * t,
                                  0.60f * t};  // speed, handling, brake, grip
    Image* bars[4] = {s.speedBar, s.handlingBar, s.brakeBar, s.gripBar};
    const float stat0[4] = {0.40f, 0.30f, 0.10f, 0.20f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bars[i]->fillAmount, afterEnable[i]) << i;
    frame();
    // The second step starts from there and aims at vehicle 0: 0.05 + (0.40 - 0.05) / 16 =
    // 0.071875 for speed.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(bars[i]->fillAmount, afterEnable[i] + (stat0[i] - afterEnable[i]) * t) << i;
    // Four seconds are 256 steps, each leaving 15/16 of the gap, which shrinks it far below the
    // 1e-4 allowed.
    run(4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bars[i]->fillAmount, stat0[i], 1e-4f) << i;
}

TEST_F(GarageTest, ShowCarMovesOnlyTheBarsTarget) {
    tweak = [](Garage& g) { g.Bar_speed = 64; };  // factor 1: the bars land in one frame
    open();
    // ShowCar sets the index but refreshes nothing: price, buttons and the visible vehicle still
    // belong to vehicle 0. The next frame eases the bars by the new index, so speed goes from 0.40
    // to 0.80.
    ASSERT_TRUE(e.call(*s.g, "ShowCar", Arg(2)));
    EXPECT_EQ(Garage::_index, 2);
    EXPECT_EQ(shownPrice(), "Owned");
    EXPECT_TRUE(s.select->activeSelf());
    EXPECT_THAT(s.visible(), ElementsAre(0));
    EXPECT_FLOAT_EQ(s.speedBar->fillAmount, 0.40f);
    frame();
    EXPECT_FLOAT_EQ(s.speedBar->fillAmount, 0.80f);
    EXPECT_FLOAT_EQ(s.handlingBar->fillAmount, 0.70f);
    EXPECT_FLOAT_EQ(s.gripBar->fillAmount, 0.60f);
    EXPECT_FLOAT_EQ(s.brakeBar->fillAmount, 0.90f);
    EXPECT_THAT(s.visible(), ElementsAre(0));
}

TEST_F(GarageTest, ZeroBarSpeedNeverMovesTheBars) {
    tweak = [](Garage& g) { g.Bar_speed = 0; };
    open();
    run(1);
    EXPECT_EQ(s.speedBar->fillAmount, 0.f);
}

TEST_F(GarageTest, SettingsButtons) {
    open();
    auto* click = s.click->getComponent<AudioSource>();
    struct Case {
        const char* op;
        Arg arg;
        std::function<bool()> holds;
    };
    // The rows share one open garage and run in order. MusicOff comes before MusicOnn and SoundOff
    // before SoundOnn, so that each later row has something to undo.
    const Case cases[] = {
        {"MOdess", Arg(1), [] { return PrefsStore::GetInt("SelectMode") == 1; }},
        {"MOdess", Arg(0),
         [] { return PrefsStore::HasKey("SelectMode") && PrefsStore::GetInt("SelectMode") == 0; }},
        {"Steering",
         {},
         [] {
             // The stored number and the vehicle package's number differ here: Steering stores 1
             // but selects controller 2, while Touch uses 0 for both.
             return PrefsStore::GetInt("MyControl") == 1 && VehiclePhysics::mobileController() == 2;
         }},
        {"Touch",
         {},
         [] {
             return PrefsStore::GetInt("MyControl") == 0 && VehiclePhysics::mobileController() == 0;
         }},
        {"MusicOff", {}, [&] { return !s.bgm->activeSelf(); }},
        {"MusicOnn", {}, [&] { return s.bgm->activeSelf(); }},
        {"SoundOff", {}, [&] { return click->volume() == 0.f; }},
        {"SoundOnn", {}, [&] { return click->volume() == 1.f; }},
        {"QuitGame", {}, [&] { return e.service<Device>().quitRequested(); }},
        {"DisableAllVehicles", {}, [&] { return s.visible().empty(); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(e.call(*s.g, c.op, c.arg)) << c.op;
        EXPECT_TRUE(c.holds()) << c.op;
    }
    EXPECT_TRUE(errors().empty());
}

// Leaving keeps the last index, owned or not; the next visit starts again at vehicle 0.
TEST_F(GarageTest, LeavingKeepsTheSelectionAndComingBackStartsAtZero) {
    struct Case {
        const char* op;
        const char* scene;
    };
    for (const Case c : {Case{"SelectVehicle", "SampleScene"}, Case{"Back", "MainMenu"}}) {
        SCOPED_TRACE(c.op);
        open();
        // Vehicle 1 is not owned in this store, yet both ways out work and keep index 1.
        s.g->Right();
        ASSERT_TRUE(e.call(*s.g, c.op));
        frame();
        EXPECT_EQ(e.sceneName(), c.scene);
        EXPECT_EQ(Garage::_index, 1);
        // Two frames follow, to cover the switch and the start-up that resets the index.
        e.loadScene("Garage");
        frame();
        frame();
        EXPECT_EQ(Garage::_index, 0);
        EXPECT_THAT(s.visible(), ElementsAre(0));
    }
}

TEST_F(GarageTest, ArcadeModeAfterItsAdvertSequence) {
    open();
    AdService::reset();  // the record from here on
    const double t0 = now();
    ASSERT_TRUE(e.call(*s.g, "NewMode"));
    EXPECT_TRUE(s.loading->activeSelf());
    // The checks at 0.75 and 1.25 seconds lie on either side of the interstitial at 1: landscape
    // before it, portrait after. The runs add up to 7.25 seconds, past the load at 6.
    run(0.75);
    EXPECT_EQ(e.service<Device>().orientation(), ScreenOrientation::LandscapeLeft);
    run(0.5);
    EXPECT_EQ(e.service<Device>().orientation(), ScreenOrientation::Portrait);
    run(6);
    EXPECT_EQ(timeline(t0), (Timeline{{0, "ad HideAllBanners"},
                                      {1, "ad ShowInterstitial"},
                                      {1.5, "ad ShowRectangleBannerTop"},
                                      {5.5, "ad HideAllBanners"},
                                      {6, "load CS_StartMenu"}}));
    EXPECT_EQ(Garage::_index, 0);
}

// A scene missing what the garage needs: the step ends with an error line naming the
// object and the field, and the store is left as it was.
TEST_F(GarageTest, ShortListsEndTheStepWithAnErrorLine) {
    struct Case {
        const char* name;
        std::function<void(Garage&)> tweak;
        const char* op;
        // Empty for the cleared grip list, where the check below accepts any entry number.
        const char* field;
    };
    // Each tweak takes away one thing: entries of a list, the component a button needs, or the
    // reference itself.
    const Case cases[] = {
        {"prices short", [](Garage& g) { g.VehiclePrice.resize(1); }, "Right",
         "field 'VehiclePrice' has no entry 1"},
        {"one panel", [](Garage& g) { g.Panel.resize(1); }, "Buy", "field 'Panel' has no entry 1"},
        {"stats short", [](Garage& g) { g.grip.clear(); }, "Right", ""},
        {"no click sound source", [](Garage& g) { g.clicksound = g.bgm; }, "SoundOff",
         "field 'clicksound'"},
        {"no loading overlay", [](Garage& g) { g.loading00 = nullptr; }, "NewMode",
         "field 'loading00' is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsStore::use(std::make_shared<MemoryStore>());  // each case from an empty store
        PrefsStore::SetInt("TotalCash", 5000);
        tweak = c.tweak;
        open();
        // The load may already log errors, since the bars read the stats from the first on-enable.
        // Clearing here makes front() the first line of the step under test.
        logs->clear();
        AdService::reset();
        // Vehicle 0 is owned and buying it would change nothing, so this row pages to vehicle 1
        // first, before the snapshot.
        if (std::string(c.op) == "Buy") s.g->Right();
        const auto before = store();
        e.call(*s.g, c.op);
        frame();
        ASSERT_FALSE(errors().empty());
        EXPECT_THAT(errors().front(), HasSubstr("GarageManager"));
        EXPECT_THAT(errors().front(), HasSubstr(*c.field ? c.field : "field 'grip' has no entry"));
        // The balance of 5000 covers the price of 1000, so the row without Panel[1] also shows
        // that Buy stops before it takes coins or grants the vehicle.
        EXPECT_EQ(store(), before);
        EXPECT_TRUE(AdService::operations().empty());  // no arcade sequence started
    }
}

TEST_F(GarageTest, SceneFileFillsEveryField) {
    auto locked = std::make_shared<Material>();
    locked->name = "LockedRed";
    // The scene text refers to its material by name, so LockedRed has to be in the library before
    // the scene is loaded.
    MaterialLibrary::current().add(locked);
    // References are written as text: objects by name or by a path such as Bars/S, materials by
    // library name, and null for an empty entry. With Bar_speed at 64 and frames of 1/64 second,
    // the bars land in one frame.
    const char* doc = R"({"format": 1, "name": "Garage", "objects": [
      {"name": "Spot", "position": [0, 0, 5]},
      {"name": "V0", "components": [{"type": "MeshRenderer"}]},
      {"name": "V1", "components": [{"type": "MeshRenderer"}]},
      {"name": "P0", "active": false}, {"name": "P1", "active": false},
      {"name": "Buy"}, {"name": "Select"}, {"name": "L"}, {"name": "R"}, {"name": "Lock"},
      {"name": "Music"}, {"name": "Click", "components": [{"type": "AudioSource"}]},
      {"name": "Loading", "active": false},
      {"name": "Coins", "components": [{"type": "TextLabel"}]},
      {"name": "Price", "components": [{"type": "TextLabel"}]},
      {"name": "Bars", "children": [
        {"name": "S", "components": [{"type": "Image", "fields": {"fillAmount": 0}}]},
        {"name": "H", "components": [{"type": "Image", "fields": {"fillAmount": 0}}]},
        {"name": "G", "components": [{"type": "Image", "fields": {"fillAmount": 0}}]},
        {"name": "B", "components": [{"type": "Image", "fields": {"fillAmount": 0}}]}]},
      {"name": "GarageManager", "components": [{"type": "Garage", "fields": {
        "Panel": ["P0", "P1"], "Vehicle": ["V0", "V1"], "VehiclePrice": [0, 700],
        "buyButton": "Buy", "selectButton": "Select", "BtnLeft": "L", "BtnRight": "R",
        "lockimage": "Lock", "poss": "Spot", "bgm": "Music", "clicksound": "Click",
        "loading00": "Loading", "totalCoins": "Coins", "price": "Price",
        "vehicleMaterials": [null, "LockedRed"],
        "speed": [10, 20], "handling": [10, 20], "grip": [10, 20], "brake": [10, 20],
        "Speedfill": "Bars/S", "handlingfill": "Bars/H", "Gripfill": "Bars/G", "Brakefill": "Bars/B",
        "Bar_speed": 64}}]}]})";
    std::string error;
    auto parsed = parseSceneText(doc, "garage.json", error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_TRUE(loadScene(e, *parsed, error)) << error;
    frame();
    auto* g = e.findComponent<Garage>();
    ASSERT_NE(g, nullptr);
    g->Right();
    // Right updates the price and the look, but the bars move only when a frame runs.
    frame();
    EXPECT_EQ(text(*e.find("Price")), "700");
    EXPECT_EQ(text(*e.find("Coins")), "0");
    EXPECT_EQ(e.find("V1")->getComponent<MeshRenderer>()->sharedMaterial()->name, "LockedRed");
    // A stat of 20 fills a fifth of the bar, so stats are taken out of 100.
    EXPECT_FLOAT_EQ(e.find("S")->getComponent<Image>()->fillAmount, 0.2f);
    EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace fronttest
