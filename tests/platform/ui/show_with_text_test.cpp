// ShowWithText: a caption that goes with its amount.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/show_with_text.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_types.h"
#include "support/fresh_session.h"

using namespace engine;

// The amount's text is switched empty, set, empty, set, so the caption is seen both appearing and
// disappearing. Each text is given one frame before the caption's active state is read. The
// pointer to the label is taken while the scene is built and used after it.
TEST(ShowWithText, CaptionIsShownOnlyWhileTheAmountHasAText) {
    registerUiTypes(testsupport::session().types());
    Engine e;
    TextLabel* amount = nullptr;
    e.buildScene("Panel", [&](Engine& en) {
        SceneObject& caption = en.createObject("Caption");
        amount = &en.createObject("Amount").addComponent<TextLabel>();
        auto& s = en.createObject("Panel").addComponent<ShowWithText>();
        s.source = amount->ref<TextLabel>();
        s.objects = {caption.ref()};
    });
    const double dt = 1.0 / 64;
    for (const char* text : {"", "1000$", "", "5$"}) {
        amount->text = text;
        e.frame(dt);
        EXPECT_EQ(e.findPath("Caption")->activeSelf(), std::string(text) != "") << '"' << text << '"';
    }
}
