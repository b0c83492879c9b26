// The arcade mode's scene buttons, start prompt, car shop and per-start variants.
#include <limits>

#include "arcade/LaneLoadLevel.h"
#include "arcade/LaneShop.h"
#include "arcade/LaneSwitchObjects.h"
#include "arcade/LaneTextByPlatform.h"
#include "arcade_fixture.h"
#include "platform/core/device.h"
#include "platform/ui/image.h"

namespace arcade_test {
namespace {

// Sets up a start menu with one load button, a click sound and a transition template. The load
// delay is left at its default, which the timings below show to be 1 s.
class LoaderTest : public ArcadeTest {
  protected:
    void SetUp() override {
        ArcadeTest::SetUp();
        // The target scenes build nothing and just report success; these tests look at which
        // scenes were loaded, not at what they hold.
        auto stub = [](Engine&, std::string&) { return true; };
        e.setBuildList({{"CS_StartMenu", stub}, {"Road1", stub}});
        // Addresses are still recorded in openedUrls with the opener off, and that list is what
        // the test reads.
        e.service<Device>().setOpenerEnabled(false);
        e.buildScene("CS_StartMenu", [&](Engine& en) {
            // This object holds the only audio source in the scene, so the click has to be played
            // through it.
            SceneObject& gc = en.createObject("Sounds");
            gc.setTag("GameController");
            gc.addComponent<AudioSource>().playOnStart = false;
            SceneObject& templates = en.createObject("Templates");
            // An inactive parent keeps the transition out of the scene until the loader makes a
            // copy of it.
            templates.setActive(false);
            SceneObject& fade = en.createObject("Fade", &templates);
            fade.setPosition({0, 0, 5});
            loader = &en.createObject("PlayButton").addComponent<LaneLoadLevel>();
            loader->levelName = "Road1";
            loader->soundLoad = AudioClip::named("click", 0.1f);
            loader->transition = fade.ref();
        });
    }
    // Names of the scenes loaded since the fixture's own. Entry 0 of the history is the scene
    // built in SetUp and is left out.
    std::vector<std::string> loads() {
        std::vector<std::string> out;
        for (size_t i = 1; i < e.loadHistory().size(); ++i) out.push_back(e.loadHistory()[i].name);
        return out;
    }
    LaneLoadLevel* loader = nullptr;
};

TEST_F(LoaderTest, LoadRequestRunsFromAFrozenGameAfterItsDelayWithSoundAndTransition) {
    e.frame(kDt);
    // With the scale at 0, a delay counted in game time would not run out on its own, so the
    // request has to get past the frozen state.
    e.setTimeScale(0);
    e.frame(kDt);
    // Read before the request, as the delay is measured from here. The loop below stops a hair
    // early, at 1e-9, to absorb rounding in the summed frame times.
    const double asked = e.time().time;
    e.call(*loader, "LoadLevel");
    // Sound and transition come with the call itself, before any frame runs, while the load waits
    // for the delay.
    EXPECT_EQ(played("click"), 1);
    SceneObject* fade = e.find("Fade(Clone)");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->position(), Vec3(0, 0, 5));

    while (e.time().time < asked + 1 - 1e-9) e.frame(kDt);
    EXPECT_TRUE(loads().empty());
    // The delay is up but nothing has been loaded yet; this further frame carries out the load.
    e.frame(kDt);
    EXPECT_EQ(loads(), std::vector<std::string>{"Road1"});
    EXPECT_FLOAT_EQ(e.timeScale(), 1.f) << "the next scene starts at time scale 1";
}

TEST_F(LoaderTest, RestartReloadsTheActiveSceneAndScreenChangeTurnsToLandscape) {
    e.frame(kDt);
    e.service<Device>().setOrientation(ScreenOrientation::Portrait);
    loader->ScreenChange00();
    EXPECT_EQ(e.service<Device>().orientation(), ScreenOrientation::LandscapeLeft);
    // Half a second is 32 frames, so 34 leave two to spare for the load itself.
    loader->loadDelay = 0.5f;
    loader->RestartLevel();
    e.runFrames(34, kDt);
    // The active scene is loaded again although levelName says Road1, so a restart does not use
    // that field.
    EXPECT_EQ(loads(), std::vector<std::string>{"CS_StartMenu"});
}

TEST_F(LoaderTest, WebAddressOpensAfterTheDelayWithoutATransitionAndAnEmptyOneIsLogged) {
    e.frame(kDt);
    loader->urlName = "https://example.org/more-games";
    loader->LoadURL();
    EXPECT_EQ(e.find("Fade(Clone)"), nullptr);
    // 66 frames are just over 1 s, enough for the default delay to pass.
    e.runFrames(66, kDt);
    EXPECT_EQ(e.service<Device>().openedUrls(),
              std::vector<std::string>{"https://example.org/more-games"});

    // The capture opens before the call and stays open through the delay, so it catches the
    // message whichever of the two it comes from.
    log::Capture logs;
    loader->urlName.clear();
    loader->LoadURL();
    e.runFrames(66, kDt);
    // Still the one address from before, so the second request opened nothing.
    EXPECT_EQ(e.service<Device>().openedUrls().size(), 1u);
    EXPECT_TRUE(logs.contains("no web address"));
    EXPECT_TRUE(loads().empty());
}

TEST_F(ArcadeTest, StartPromptFitsTheDevice) {
    const std::pair<const char*, const char*> cases[] = {
        {"Android", "TAP TO START"},   {"iOS", "TAP TO START"},       {"Linux", "CLICK TO START"},
        {"Windows", "CLICK TO START"}, {"PS4", "PRESS 'A' TO START"}, {"Editor", "as laid out"}};
    for (auto [platform, expected] : cases) {
        // Set before the scene is built, so the prompt finds the right platform when it starts.
        e.service<Device>().setPlatformName(platform);
        SceneObject* prompt = nullptr;
        e.buildScene("CS_StartMenu", [&](Engine& en) {
            prompt = &labelled(en, "Prompt");
            // A text that no platform uses, so the editor case shows that the label was left as it
            // was.
            prompt->getComponent<TextLabel>()->text = "as laid out";
            prompt->addComponent<LaneTextByPlatform>();
        });
        e.frame(kDt);
        EXPECT_EQ(labelText(*prompt), expected) << platform;
    }
}

// --- Shop --------------------------------------------------------------------------------------

class ShopTest : public ArcadeTest {
  protected:
    // Builds a shop with three cars priced 0, 500 and 2000, of which only the first starts
    // unlocked, and runs one frame so that it reads the store. Values in PrefsStore have to be set
    // before this call. The given money is what the shop holds if none is stored.
    LaneShop& shop(int startMoney = 0) {
        e.buildScene("CS_Shop", [&](Engine& en) {
            money = &labelled(en, "Money");
            s = &en.createObject("Shop").addComponent<LaneShop>();
            s->moneyLeft = startMoney;
            s->moneyText = money->ref();
            const char* keys[] = {"Van0Unlock", "Van1Unlock", "Van2Unlock"};
            const int costs[] = {0, 500, 2000};
            for (int i = 0; i < 3; ++i) {
                SceneObject& b = en.createObject("Item" + std::to_string(i));
                b.addComponent<Image>();
                labelled(en, "TextPrice", &b);
                // The list grows with each call, so a test that builds the shop more than once has
                // to clear it first.
                buttons.push_back(&b);
                Types::ShopItem item;
                item.itemButton = b.ref();
                item.lockState = i == 0 ? 1 : 0;
                item.costToUnlock = costs[i];
                item.storeKeyName = keys[i];
                s->shopItems.push_back(item);
            }
        });
        e.frame(kDt);
        return *s;
    }
    Color tint(int i) { return buttons[static_cast<size_t>(i)]->getComponent<Image>()->color; }
    bool priceShown(int i) {
        return buttons[static_cast<size_t>(i)]->find("TextPrice")->activeSelf();
    }

    SceneObject* money = nullptr;
    LaneShop* s = nullptr;
    std::vector<SceneObject*> buttons;
};

TEST_F(ShopTest, StartReadsTheStoreAndMarksOwnedAndChosenCars) {
    // The stored 1234 replaces the configured 99, and the stored key unlocks car 2, which the
    // scene sets up as locked.
    PrefsStore::SetInt("Money", 1234);
    PrefsStore::SetInt("CurrentPlayer", 2);
    PrefsStore::SetInt("Van2Unlock", 1);
    LaneShop& sh = shop(99);
    EXPECT_EQ(sh.moneyLeft, 1234);
    EXPECT_EQ(labelText(*money), "1234$");
    EXPECT_EQ(sh.currentItem, 2);
    // Grey marks both a locked car and one that is owned but not chosen. The price label tells
    // them apart: it is hidden for car 0 and shown for car 1.
    const Color grey{0.6f, 0.6f, 0.6f, 1};
    EXPECT_EQ(tint(0), grey);
    EXPECT_FALSE(priceShown(0));
    EXPECT_EQ(tint(1), grey);
    EXPECT_TRUE(priceShown(1));
    EXPECT_EQ(labelText(*buttons[1], "TextPrice"), "500$");
    EXPECT_EQ(tint(2), Color::white()) << "owned and chosen";
    EXPECT_FALSE(priceShown(2));
}

TEST_F(ShopTest, MoneyStartsFromTheConfiguredAmountWhenNothingIsStored) {
    LaneShop& sh = shop(300);
    EXPECT_EQ(sh.moneyLeft, 300);
    EXPECT_EQ(labelText(*money), "300$");
}

TEST_F(ShopTest, PurchaseCases) {
    struct Case {
        const char* what;
        int money;
        int item;
        bool select;  // SelectItem instead of BuyItem
        int moneyAfter;
        int chosen;
        std::optional<int> lockKey;  // the item's stored lock state
    };
    // The first two cases sit on either side of the price of 500: with 500 the purchase leaves 0,
    // with 499 nothing happens. The last two show that choosing a car costs nothing and that
    // SelectItem does not ask whether it is owned.
    const Case cases[] = {
        {"exactly enough buys and chooses", 500, 1, false, 0, 1, 1},
        {"not enough changes nothing", 499, 1, false, 499, 2, std::nullopt},
        {"an owned car is only chosen, at no cost", 500, 0, false, 500, 0, std::nullopt},
        {"selecting a locked car chooses it anyway", 0, 1, true, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new store for each case. Otherwise the unlock key written by the first purchase would
        // make car 1 already owned in the second case.
        PrefsStore::use(std::make_shared<MemoryStore>());
        buttons.clear();
        PrefsStore::SetInt("Money", c.money);
        // Car 2 is the choice beforehand, so an unchanged choice reads 2 and cannot be mistaken
        // for any item the cases ask for.
        PrefsStore::SetInt("CurrentPlayer", 2);
        LaneShop& sh = shop();
        e.call(sh, c.select ? "SelectItem" : "BuyItem", Arg(c.item));
        EXPECT_EQ(sh.moneyLeft, c.moneyAfter) << c.what;
        EXPECT_EQ(PrefsStore::GetInt("Money"), c.moneyAfter) << c.what;
        EXPECT_EQ(labelText(*money), std::to_string(c.moneyAfter) + "$") << c.what;
        EXPECT_EQ(sh.currentItem, c.chosen) << c.what;
        EXPECT_EQ(PrefsStore::GetInt("CurrentPlayer", -1), c.chosen) << c.what;
        const std::string& key = sh.shopItems[static_cast<size_t>(c.item)].storeKeyName;
        // The unlock key is written by a purchase alone. Choosing an owned car or selecting a
        // locked one must leave it absent.
        EXPECT_EQ(PrefsStore::HasKey(key), c.lockKey.has_value()) << c.what;
        if (c.lockKey) {
            EXPECT_EQ(PrefsStore::GetInt(key), *c.lockKey) << c.what;
        }
    }
}

TEST_F(ShopTest, ABoughtCarIsMarkedAtOnceAndAnOutOfRangeItemIsAnError) {
    PrefsStore::SetInt("Money", 600);
    LaneShop& sh = shop();
    sh.BuyItem(1);
    EXPECT_EQ(tint(1), Color::white());
    EXPECT_FALSE(priceShown(1));
    // Car 0 was the choice until now and turns grey although it is still owned.
    EXPECT_EQ(tint(0), (Color{0.6f, 0.6f, 0.6f, 1}));
    log::Capture logs;
    // The list has indexes 0 to 2. The failed call is reported in the log by the name of the list,
    // and the 100 left from 600 - 500 stays as it was.
    e.call(sh, "BuyItem", Arg(7));
    EXPECT_TRUE(logs.contains("shopItems"));
    EXPECT_EQ(sh.moneyLeft, 100);
}

TEST_F(ShopTest, ACostBelowZeroAddsMoneyOnlyUpToTheLimit) {
    PrefsStore::SetInt("Money", std::numeric_limits<int>::max() - 5);
    LaneShop& sh = shop();
    // Taking this cost from the money would give 4294967290, about twice what an int can hold, and
    // signed overflow is undefined in C++. The result has to stop at the int maximum, both in the
    // shop and in the store.
    sh.shopItems[1].costToUnlock = std::numeric_limits<int>::min();
    sh.BuyItem(1);
    EXPECT_EQ(sh.moneyLeft, std::numeric_limits<int>::max());
    EXPECT_EQ(PrefsStore::GetInt("Money"), std::numeric_limits<int>::max());
}

// --- Variants ----------------------------------------------------------------------------------

TEST_F(ArcadeTest, VariantsShowInTurnAtEachStart) {
    std::vector<std::pair<int, int>> seen;  // (shown, stored)
    std::vector<SceneObject*> v;
    // Plays one start of the scene and notes which variant is visible and which index is stored
    // afterwards.
    auto start = [&] {
        // The pointers belong to the scene of the previous start, which is about to be replaced.
        v.clear();
        e.buildScene("Road1", [&](Engine& en) {
            auto& sw = en.createObject("Switch").addComponent<LaneSwitchObjects>();
            for (const char* n : {"Day", "Dusk", "Night"}) {
                v.push_back(&en.createObject(n));
                sw.switchObjects.push_back(v.back()->ref());
            }
        });
        e.frame(kDt);
        // -1 means that no variant is visible and -2 that more than one is, so a valid index
        // stands for exactly one.
        int shown = -1;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
        seen.emplace_back(shown, PrefsStore::GetInt("TimesOfDay", -1));
    };
    // The stored index is the one for the next start: 0 is shown and 1 stored, then 1 and 2, then
    // 2 and back to 0, and the fourth start shows 0 again.
    for (int i = 0; i < 4; ++i) start();
    // An index beyond the three variants shows none of them in that start, but the store is set
    // back to 0, so the following start would be in range again.
    PrefsStore::SetInt("TimesOfDay", 9);
    start();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 0}, {0, 1}, {-1, 0}}));
}

}  // namespace
}  // namespace arcade_test
