// The level-complete card's reward moment in the campaign scene: the coins count up, then a
// burst of coins and sparkles flies out with its chime, once, and is gone; the card's buttons
// answer a finger all through it, and the moment writes nothing to the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "campaign_run.h"
#include "frontend/CountingScript.h"
#include "frontend/LevelSelection.h"
#include "frontend/RewardBurst.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

using engine::PrefsStore;
using engine::SceneObject;
using scenetest::at;
using scenetest::kDt;

namespace {

float alphaOf(const SceneObject& o) {
    if (const auto* i = o.getComponent<engine::Image>()) return i->color.a;
    return o.getComponent<engine::TextLabel>()->color.a;
}

class RewardMoment : public ::testing::Test {
  protected:
    void SetUp() override {
        scenetest::registerGameTypes();
        e.setBuildList(scenetest::buildList());
        LevelSelection::LevelNo = 2;
        ASSERT_TRUE(e.loadSceneNow("SampleScene"));
        e.runFor(1.0, kDt);
    }
    int chimes() {
        const auto& ev = e.service<engine::AudioSystem>().events();
        return static_cast<int>(std::count_if(
            ev.begin(), ev.end(), [](const auto& a) { return a.clip == "reward_chime"; }));
    }
    engine::Engine e;
};

TEST_F(RewardMoment, TheBurstFollowsTheCountOnceAndLeavesTheButtonsFree) {
    SceneObject& card = at(e, "Canvas/LevelComplete");
    auto& count = *at(e, "Canvas/LevelComplete/Reward").getComponent<CountingScript>();
    auto& burst = *at(e, "Canvas/LevelComplete/Burst").getComponent<RewardBurst>();
    ASSERT_GE(burst.pieces.size(), 8u);
    PrefsStore::SetInt("TotalCash", 777);

    card.setActive(true);
    bool seen = false, movedOut = false, counted = false;
    for (double t = 0; t < 3.0; t += kDt) {
        e.frame(kDt);
        float brightest = 0;
        for (const auto& p : burst.pieces) brightest = std::max(brightest, alphaOf(*p));
        if (count.currentNumber < count.targetNumber) {
            EXPECT_FALSE(burst.fired())
                << "at " << t << " s the count is at " << count.currentNumber;
            EXPECT_EQ(brightest, 0.f) << "a piece shows before the count is done, at " << t << " s";
            continue;
        }
        // The burst goes off in the frame after the count's last step at the latest.
        if (!counted) {
            counted = true;
            if (!burst.fired()) continue;
        }
        ASSERT_TRUE(burst.fired()) << "at " << t << " s";
        if (burst.elapsed() < burst.duration) {
            seen = seen || brightest > 0.5f;
            const auto* first = burst.pieces.front()->getComponent<engine::UiRect>();
            movedOut = movedOut || glm::length(first->anchoredPosition) > 100;
            // Every button of the card takes a finger at its middle, over the pieces.
            for (const char* name : {"Next", "Restart", "Home"}) {
                SceneObject& b = at(e, std::string("Canvas/LevelComplete/") + name);
                const engine::Vec2 middle = b.getComponent<engine::UiRect>()->screenRect().center();
                EXPECT_EQ(engine::EventSystem::of(e).elementAt(middle), &b) << name << " at " << t;
            }
        } else {
            EXPECT_EQ(brightest, 0.f) << "pieces left over at " << t << " s";
        }
    }
    EXPECT_TRUE(seen && movedOut) << "the burst never flew";
    EXPECT_EQ(chimes(), 1);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 777) << "the moment wrote to the save";

    // Shown again (a second finish): the moment plays again from the start.
    card.setActive(false);
    e.frame(kDt);
    card.setActive(true);
    e.runFor(2.0, kDt);
    EXPECT_EQ(chimes(), 2);
}

TEST_F(RewardMoment, NextTappedWhileTheCoinsFlyGoesOnAtOnce) {
    at(e, "Canvas/LevelComplete").setActive(true);
    auto& burst = *at(e, "Canvas/LevelComplete/Burst").getComponent<RewardBurst>();
    ASSERT_TRUE(scenetest::runUntil(
        e, [&] { return burst.fired(); }, 3));
    e.runFor(0.2, kDt);
    ASSERT_LT(burst.elapsed(), burst.duration);
    const engine::Vec2 next =
        at(e, "Canvas/LevelComplete/Next").getComponent<engine::UiRect>()->screenRect().center();
    auto& input = e.service<engine::Input>();
    input.touchDown(1, next);
    e.frame(kDt);
    input.touchUp(1);
    e.frame(kDt);
    e.runFor(0.1, kDt);
    EXPECT_EQ(LevelSelection::LevelNo, 3) << "NEXT was held up by the burst";
}

}  // namespace
