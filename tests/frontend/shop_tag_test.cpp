// What the vehicle screens show round the price, and panel rows that hide while empty.
#include <gtest/gtest.h>

#include "frontend/FillFromCount.h"
#include "frontend/Garage.h"
#include "frontend/HideWhenEmpty.h"
#include "frontend/ShopTag.h"
#include "frontend/VehicleSelectionN.h"
#include "frontend_fixture.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

using namespace engine;

namespace fronttest {
namespace {

// Checks three small components that keep part of a screen in step with a value. Each test builds
// its scene once or per row, changes the source value and runs a frame before it looks. For the
// price tag, open() deliberately runs no frame, so the test can still set cash and indices first.
class ShopTagTest : public FrontendTest {
  protected:
    void open(bool selectionScreen) {
        e.buildScene("Shop", [&](Engine& en) {
            price = &make(en, "Price");
            price->addComponent<TextLabel>().text = "0";
            owned = &make(en, "Owned", nullptr, false);
            shortLabel = &make(en, "Short").addComponent<TextLabel>();
            ShopTag& t = make(en, "Canvas").addComponent<ShopTag>();
            t.selectionScreen = selectionScreen;
            t.prices = {0, 1000, 2500};
            t.price = price->ref();
            t.ownedTag = owned->ref();
            t.shortLabel = shortLabel->ref<TextLabel>();
        });
    }
    SceneObject* price = nullptr;
    SceneObject* owned = nullptr;
    TextLabel* shortLabel = nullptr;
};

TEST_F(ShopTagTest, OwnedVehiclesReadOwnedAndLockedOnesSayWhatIsMissing) {
    // Only vehicle 0 is ever owned, so the expected owned flag in the rows is true exactly where
    // the index is 0.
    PrefsStore::SetInt("Vehicle0", 1);
    PrefsStore::SetInt("TotalCash", 700);
    struct Row {
        bool selectionScreen;
        int index, cash;
        bool owned;
        const char* shortText;
    };
    // The figure is price minus cash, but at least 1: 1000 - 700 gives 300 and 2500 - 700 gives
    // 1800, while 0 - 700 and 1000 - 5000 both end at 1.
    const Row rows[] = {
        {true, 0, 700, true, "1 MORE COINS NEEDED"},  // owned, price 0: nothing is missing
        {true, 1, 700, false, "300 MORE COINS NEEDED"},
        {true, 2, 0, false, "2500 MORE COINS NEEDED"},
        {true, 1, 5000, false, "1 MORE COINS NEEDED"},     // enough: never less than 1
        {false, 2, 700, false, "1800 MORE COINS NEEDED"},  // the garage's own index
        {false, 0, 700, true, "1 MORE COINS NEEDED"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.selectionScreen << " " << r.index);
        open(r.selectionScreen);
        PrefsStore::SetInt("TotalCash", r.cash);
        // The other screen's index points elsewhere, so reading the wrong one shows.
        const int other = r.index == 0 ? 1 : 0;
        if (r.selectionScreen) {
            VehicleSelectionN::_index = r.index;
            Garage::_index = other;
        } else {
            Garage::_index = r.index;
            VehicleSelectionN::_index = other;
        }
        // Index and cash were set after the scene was built, so the tag has to pick them up while
        // the frame runs.
        frame();
        EXPECT_EQ(owned->activeSelf(), r.owned);
        EXPECT_EQ(price->activeSelf(), !r.owned);
        // The tag may hide the price but must not rewrite it, so the text from open() has to
        // survive.
        EXPECT_EQ(price->getComponent<TextLabel>()->text, "0")
            << "the price label's text is its screen's";
        EXPECT_EQ(shortLabel->text, r.shortText);
    }
}

TEST_F(ShopTagTest, APanelRowHidesWhileItsFigureIsEmpty) {
    SceneObject *caption = nullptr, *figure = nullptr;
    e.buildScene("Panel", [&](Engine& en) {
        SceneObject& panel = make(en, "Panel");
        caption = &make(en, "BonusLabel", &panel);
        figure = &make(en, "Bonus", &panel);
        figure->addComponent<TextLabel>();
        // The component sits on the panel, which is not among its targets, so hiding the row does
        // not switch off the object that has to show it again.
        HideWhenEmpty& h = panel.addComponent<HideWhenEmpty>();
        h.source = figure->getComponent<TextLabel>()->ref<TextLabel>();
        h.targets = {caption->ref(), figure->ref()};
    });
    frame();
    EXPECT_FALSE(caption->activeSelf());
    EXPECT_FALSE(figure->activeSelf());
    // The label's own object is hidden at this point. The change must still be noticed, or the row
    // could never come back.
    figure->getComponent<TextLabel>()->text = "1000$";
    frame();
    EXPECT_TRUE(caption->activeSelf());
    EXPECT_TRUE(figure->activeSelf());
}

// The loading bar shows what its percentage says.
TEST_F(ShopTagTest, ALoadingBarFollowsItsCount) {
    TextLabel* count = nullptr;
    Image* bar = nullptr;
    e.buildScene("Loading", [&](Engine& en) {
        SceneObject& ui = make(en, "Canvas");
        count = &make(en, "CountText", &ui).addComponent<TextLabel>();
        bar = &make(en, "Fill", &ui).addComponent<Image>();
        bar->fillAmount = 0;
        FillFromCount& f = ui.addComponent<FillFromCount>();
        f.count = count->ref<TextLabel>();
        f.fill = bar->ref<Image>();
    });
    struct Row {
        const char* text;
        float fill;
    };
    // The text is read as a percentage, so "37" fills 0.37. Values above 100 stop at 1, and text
    // without a number, such as "%", gives a full bar. Ending with "5" shows that a full bar also
    // goes back down.
    const Row rows[] = {{"0", 0}, {"37", 0.37f}, {"100", 1},  {"", 1},
                        {"%", 1}, {"250", 1},    {"5", 0.05f}};
    // One scene serves all the rows, so each result has to replace the fill left by the row
    // before.
    for (const Row& r : rows) {
        count->text = r.text;
        frame();
        EXPECT_FLOAT_EQ(bar->fillAmount, r.fill) << r.text;
    }
}

}  // namespace
}  // namespace fronttest
