/*
 * Drives the main menu and the two level screens and checks what they leave behind: label texts,
 * opened addresses, open buttons, error lines, and scene loads with their times. An open() call
 * builds a new scene with the component wired by hand, then runs one frame, so start-up work is
 * done before the checks. Button presses are imitated by calling the component's methods by name
 * through the engine. Values in PrefsStore and the static LevelNo outlive a scene, so a test
 * writes what start-up should read before it calls open().
 */
#include <gmock/gmock.h>

#include <string>

#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/MainMenu.h"
#include "frontend_fixture.h"
#include "platform/core/device.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fronttest {
namespace {

// --- Main menu ------------------------------------------------------------------------------

class MainMenuTest : public FrontendTest {
  protected:
    // Fewer labels than the menu expects is a deliberate case: open(3) leaves totalCoins without
    // an entry 3 and so provokes the error line.
    void open(int labels = 5) {
        e.buildScene("MainMenu", [&](Engine& en) {
            menu = &make(en, "Menu").addComponent<MainMenu>();
            menu->developerPageUrl = "https://example.com/developer";
            menu->privacyPolicyUrl = "https://example.com/privacy";
            menu->gamePageUrl = "https://example.com/game";
            menu->otherGameUrl = "http://example.com/other";
            // A test may open the menu twice. Without this the list would keep pointers to labels
            // of the earlier scene, and coinTexts() would read them.
            coins.clear();
            for (int i = 0; i < labels; ++i) {
                auto& label = make(en, "Coins" + std::to_string(i)).addComponent<TextLabel>();
                // The placeholder differs from any balance, so a label the menu skipped shows up
                // as "-" instead of passing for "0".
                label.text = "-";
                coins.push_back(&label);
                menu->totalCoins.push_back(label.ref<TextLabel>());
            }
        });
        // The balance reaches the labels only when the scene runs, so coinTexts() is meaningful
        // after this frame.
        frame();
    }
    std::vector<std::string> coinTexts() const {
        std::vector<std::string> out;
        for (auto* c : coins) out.push_back(c->text);
        return out;
    }
    // Both members point into the scene that the latest open() built and are replaced by the next
    // one.
    MainMenu* menu = nullptr;
    std::vector<TextLabel*> coins;
};

TEST_F(MainMenuTest, AllFiveLabelsShowTheBalance) {
    open();
    EXPECT_THAT(coinTexts(), ElementsAre("0", "0", "0", "0", "0"));
    // The new balance is stored before the second open(), whose labels start at "-" again, so
    // 12500 must come from a new read of the store.
    PrefsStore::SetInt("TotalCash", 12500);
    open();
    EXPECT_THAT(coinTexts(), ElementsAre("12500", "12500", "12500", "12500", "12500"));
}

TEST_F(MainMenuTest, EachLinkOpensItsAddressAndNothingElse) {
    open();
    // The calls run in the same order as the addresses listed below, which ties MG to the
    // developer page, PP to privacy, RU to the game and OGL to the other game.
    for (const char* op : {"MG", "PP", "RU", "OGL"}) ASSERT_TRUE(e.call(*menu, op)) << op;
    EXPECT_THAT(e.service<Device>().openedUrls(),
                ElementsAre("https://example.com/developer", "https://example.com/privacy",
                            "https://example.com/game", "http://example.com/other"));
    // Following links must not write any saved value either.
    EXPECT_TRUE(store().empty());
    EXPECT_THAT(loads(), ElementsAre("MainMenu"));  // no scene change of its own
}

TEST_F(MainMenuTest, BadSettingsAreErrorLinesNotOpenings) {
    // Entries 0 to 2 exist, so the first gap is entry 3. One error line is expected, not one for
    // each missing label.
    open(3);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("'Menu'"));
    EXPECT_THAT(errors()[0], HasSubstr("field 'totalCoins' has no entry 3"));
    menu->privacyPolicyUrl.clear();
    menu->gamePageUrl = "file:///etc/passwd";
    menu->otherGameUrl = "https://example.com/x; rm -rf ~";
    e.call(*menu, "PP");
    e.call(*menu, "RU");
    e.call(*menu, "OGL");
    EXPECT_TRUE(e.service<Device>().openedUrls().empty());
    // One line from start-up plus one for each of the three refused links makes 4. Index 1 is
    // therefore the line from PP, the first call.
    ASSERT_EQ(errors().size(), 4u);
    EXPECT_THAT(errors()[1], HasSubstr("field 'privacyPolicyUrl' is not set"));
}

// --- Level selection ------------------------------------------------------------------------

struct LevelScreen {
    // Held as the base type so that one struct serves both screen classes; the tests reach the
    // methods by name.
    Component* screen = nullptr;
    std::vector<SceneObject*> buttons;
    SceneObject* loading = nullptr;
};

// Three level buttons, locked in the scene except button 2, which the scene leaves open.
template <class Screen>
LevelScreen buildLevelScreen(Engine& e) {
    LevelScreen s;
    Screen& screen = make(e, "Levels").addComponent<Screen>();
    s.screen = &screen;
    for (int i = 0; i < 3; ++i) {
        // Names run two ahead of the index: button 0 is Level2Button and button 2 is Level4Button.
        SceneObject& b = make(e, "Level" + std::to_string(i + 2) + "Button");
        const bool open = i == 2;
        b.addComponent<Image>().setEnabled(open);
        b.addComponent<Button>().interactable = open;
        // The label must be made before the lock. That makes the lock child 1, the position that
        // isOpen() and the screen's own error message refer to.
        make(e, "Label", &b);
        // The lock is the inverse of the other two signs: for button 2 it starts hidden while the
        // image is enabled and the button interactable.
        make(e, "Lock", &b, !open);
        s.buttons.push_back(&b);
        screen.LevelButton.push_back(b.ref());
    }
    // Starts hidden, so finding it active later proves that choosing a level showed it.
    s.loading = &make(e, "Loading", nullptr, false);
    screen.Loading = s.loading->ref();
    return s;
}

// A button counts as open only if all three signs agree. One that is interactable but still shows
// its lock is reported as closed.
bool isOpen(const SceneObject& b) {
    return b.getComponent<Image>()->enabled() && b.getComponent<Button>()->interactable &&
           !b.child(1)->activeSelf();
}

class LevelSelectionTest : public FrontendTest {
  protected:
    void open(bool m2) {
        e.buildScene(m2 ? "LevelsM2" : "Levels", [&](Engine& en) {
            s = m2 ? buildLevelScreen<LevelSelectionM2>(en) : buildLevelScreen<LevelSelection>(en);
        });
        frame();
    }
    std::vector<bool> opened() const {
        std::vector<bool> out;
        for (auto* b : s.buttons) out.push_back(isOpen(*b));
        return out;
    }
    LevelScreen s;
};

TEST_F(LevelSelectionTest, FinishedLevelsOpenTheirButtons) {
    // The last entry of open is true in every row because the scene itself leaves button 2 open;
    // only the first two depend on the keys.
    struct Case {
        const char* name;
        bool m2;
        std::map<std::string, int> keys;
        std::vector<bool> open;
    };
    const Case cases[] = {
        {"empty store", false, {}, {false, false, true}},
        {"level 0 finished", false, {{"Level0", 1}}, {true, false, true}},
        {"level 1 without level 0", false, {{"Level1", 1}}, {false, true, true}},
        {"not exactly 1", false, {{"Level0", 2}, {"Level1", -1}}, {false, false, true}},
        {"mode-2 keys do not open mode 1", false, {{"LevelM20", 1}}, {false, false, true}},
        {"mode 2", true, {{"LevelM21", 1}}, {false, true, true}},
        {"mode-1 keys do not open mode 2",
         true,
         {{"Level0", 1}, {"Level1", 1}},
         {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsStore::use(std::make_shared<MemoryStore>());  // each case from an empty store
        for (const auto& [k, v] : c.keys) PrefsStore::SetInt(k, v);
        // Time is frozen before the screen opens, so the check for 1 below fails unless opening
        // the screen sets the scale back.
        e.setTimeScale(0);
        open(c.m2);
        EXPECT_EQ(opened(), c.open);
        EXPECT_EQ(e.timeScale(), 1.f);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(LevelSelectionTest, ChoosingALevelSetsTheSelectionAndThePreset) {
    struct Case {
        bool m2;
        int modeChange;  // -1: never written
        // 0 stands for "preset left as it was", not for a preset number. In mode 1 a ModeChange of
        // 2 gives preset 3, while 3 or no value changes nothing; mode 2 gives 2 whatever is
        // stored.
        int presetAfter;
    };
    const Case cases[] = {
        {false, -1, 0}, {false, 1, 2}, {false, 2, 3}, {false, 3, 0},
        {true, -1, 2},  {true, 1, 2},  {true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m2 ? "mode 2" : "mode 1") + ", ModeChange " +
                     std::to_string(c.modeChange));
        PrefsStore::use(std::make_shared<MemoryStore>());  // each case from an empty store
        if (c.modeChange >= 0) PrefsStore::SetInt("ModeChange", c.modeChange);
        VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorSimple);  // as a session starts
        // Read back after SetBehavior so that the unchanged cases compare with the preset really
        // in force.
        const int presetBefore = VehiclePhysics::behavior();
        // Both numbers are static and survive from case to case. Clearing them lets the checks
        // below show that a screen sets its own number and leaves the other at 0.
        LevelSelection::LevelNo = LevelSelectionM2::LevelNo = 0;
        open(c.m2);
        ASSERT_TRUE(e.call(*s.screen, "selectlevel", Arg(3)));
        EXPECT_EQ(LevelSelection::LevelNo, c.m2 ? 0 : 3);
        EXPECT_EQ(LevelSelectionM2::LevelNo, c.m2 ? 3 : 0);
        EXPECT_TRUE(s.loading->activeSelf());
        EXPECT_EQ(VehiclePhysics::behavior(), c.presetAfter == 0 ? presetBefore : c.presetAfter);
    }
}

TEST_F(LevelSelectionTest, CampaignLoadsAfterTheAdvertSequence) {
    for (bool m2 : {false, true}) {
        SCOPED_TRACE(m2 ? "mode 2" : "mode 1");
        open(m2);
        // Times in the timeline are relative to the choice, so this is read after open() has
        // already used up a frame.
        const double t0 = now();
        e.call(*s.screen, "selectlevel", Arg(1));
        // The load is due at 6, so half a second more is enough to catch it and anything that
        // follows closely.
        run(6.5);
        EXPECT_EQ(timeline(t0), (Timeline{{0, "ad HideAllBanners"},
                                          {1, "ad ShowInterstitial"},
                                          {1.5, "ad ShowRectangleBannerBottomLeft"},
                                          {1.5, "ad ShowAdaptiveBannerTop"},
                                          {5.5, "ad HideAllBanners"},
                                          {6, "load SampleScene"}}));
    }
}

// Two choices while loading: the first routine loads, the later choice is the selection.
// A way back while a load is pending goes through unless the pending load comes first.
TEST_F(LevelSelectionTest, OverlappingChoicesAndTheWayBack) {
    struct Case {
        const char* name;
        // Seconds after the first choice. That choice loads at 6 and a way back takes 0.5: called
        // at 1 it loads at 1.5, but called at 5.75 it would be due at 6.25 and loses to the load
        // at 6.
        double secondAt;
        const char* second;
        std::vector<std::string> loads;
        double firstLoadAt;
    };
    const Case cases[] = {
        {"second choice", 2, "selectlevel", {"SampleScene"}, 6},
        {"back early", 1, "levelback", {"MainMenu"}, 1.5},
        {"back too late", 5.75, "levelback", {"SampleScene"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(false);
        // The history keeps growing over the cases, so each one looks only at entries added after
        // its own screen was opened.
        const size_t before = e.loadHistory().size();
        const double t0 = now();
        e.call(*s.screen, "selectlevel", Arg(1));
        run(c.secondAt);
        if (std::string(c.second) == "selectlevel")
            e.call(*s.screen, "selectlevel", Arg(4));
        else
            e.call(*s.screen, "levelback");
        // Long enough for a second sequence to finish as well: a choice at 2 would load at 8, and
        // the run ends at 10. The single entry expected shows that it never loads.
        run(8);
        std::vector<std::string> after;
        for (size_t i = before; i < e.loadHistory().size(); ++i)
            after.push_back(e.loadHistory()[i].name);
        EXPECT_EQ(after, c.loads);
        EXPECT_DOUBLE_EQ(e.loadHistory()[before].time - t0, c.firstLoadAt);
        if (std::string(c.second) == "selectlevel") {
            // The loading belongs to the first choice, but the number is that of the second: 4,
            // not 1.
            EXPECT_EQ(LevelSelection::LevelNo, 4);
        }
    }
}

TEST_F(LevelSelectionTest, BadButtonsEndTheStartUpWithAnErrorLine) {
    // Both levels are finished, so start-up has to unlock buttons 0 and 1. It gets through button
    // 0 and then meets the one without a lock.
    PrefsStore::SetInt("Level0", 1);
    PrefsStore::SetInt("Level1", 1);
    e.buildScene("Levels", [&](Engine& en) {
        s = buildLevelScreen<LevelSelection>(en);
        SceneObject* lockless = s.buttons[1];
        // Detaching the lock leaves the label as the only child, so index 1 no longer exists.
        lockless->child(1)->setParent(nullptr);  // button 1 lost its lock marker
    });
    frame();
    EXPECT_TRUE(isOpen(*s.buttons[0]));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("'Levels'"));
    EXPECT_THAT(errors()[0], HasSubstr("field 'LevelButton'"));
    EXPECT_THAT(errors()[0], HasSubstr("has no child 1"));
    // Nothing else broke: choosing a level still works.
    e.call(*s.screen, "selectlevel", Arg(0));
    EXPECT_TRUE(s.loading->activeSelf());
}

}  // namespace
}  // namespace fronttest
