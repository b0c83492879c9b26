// The life of a run: advert requests after creation, pause and resume, death, game over and
// victory with the money and best score saved, restart and leaving for the menu.
#include <limits>
#include <tuple>

#include "arcade_fixture.h"

namespace arcade_test {
namespace {

class RunFlowTest : public ArcadeTest {
  protected:
    // The scenes are stubs that build nothing but report success, so a switch to the menu or a
    // restart goes through and shows up in the load history.
    void SetUp() override {
        ArcadeTest::SetUp();
        auto stub = [](Engine&, std::string&) { return true; };
        e.setBuildList({{"Road1", stub}, {"Road2", stub}, {"MainMenu", stub}});
    }
    // (scaled time, operation) of every advert request so far.
    static std::vector<std::pair<double, std::string>> adverts() {
        std::vector<std::pair<double, std::string>> out;
        for (const AdRequest& r : AdService::requests()) out.emplace_back(r.time, r.operation);
        return out;
    }
    // Scene switches after the scene the test built.
    std::vector<std::string> loads() {
        std::vector<std::string> out;
        // Entry 0 is the scene made by buildRun, so the result fits tests that build one scene.
        for (size_t i = 1; i < e.loadHistory().size(); ++i) out.push_back(e.loadHistory()[i].name);
        return out;
    }
    // Steps whole frames up to a point in scaled time. The slack of 1e-9 keeps a sum that falls a
    // hair short of t from costing an extra frame. With the time scale at 0 the clock stands still
    // and this would not return.
    void runUntil(double t) {
        while (e.time().time + 1e-9 < t) e.frame(kDt);
    }
};

using Timeline = std::vector<std::pair<double, std::string>>;

TEST_F(RunFlowTest, CreationHidesThePauseButtonThenBannerAndButtonFollowInScaledTime) {
    RunScene s = buildRun();
    EXPECT_FALSE(s.pausebtn->activeSelf());
    // Stops one frame short of 3.5 s, so the next frame pins the button's appearance to the exact
    // frame.
    runUntil(3.5 - kDt);
    EXPECT_FALSE(s.pausebtn->activeSelf());
    e.frame(kDt);
    EXPECT_TRUE(s.pausebtn->activeSelf());
    EXPECT_EQ(adverts(), (Timeline{{0, "HideAllBanners"}, {0.5, "ShowBannerBottom"}}));
}

// Walks one run through its states in order; each part starts from the state the previous one
// left, so steps cannot be moved or dropped on their own.
TEST_F(RunFlowTest, PauseResumeDeathAndTheEndFollowTheRunStates) {
    RunScene s = buildRun();
    e.setTimeScale(1.5f);  // left by an earlier run
    e.frame(kDt);
    // Forgets the requests made at creation, so the list checked after resuming holds those of the
    // pause and the resume.
    AdService::reset();

    // running -> paused: the car stands, the time scale is left alone.
    tap(Key::Escape);
    EXPECT_TRUE(s.gc->isPaused);
    EXPECT_TRUE(s.pauseCanvas->activeSelf());
    EXPECT_TRUE(s.adsspanel->activeSelf());
    EXPECT_FALSE(s.gameCanvas->activeSelf());
    EXPECT_EQ(s.player->speed, 0);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.5f);

    // paused -> running by the confirm button: the run's own speed, speed 5, physics back on.
    tap(Key::Return);
    EXPECT_FALSE(s.gc->isPaused);
    // The scale goes to the run's own speed of 1 and not back to the 1.5 found before the pause.
    EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
    EXPECT_EQ(s.player->speed, 5);
    EXPECT_FALSE(s.car->getComponent<RigidBody>()->isKinematic);
    EXPECT_FALSE(s.pauseCanvas->activeSelf());
    EXPECT_TRUE(s.gameCanvas->activeSelf());
    EXPECT_TRUE(s.adsspanel->activeSelf()) << "resuming does not hide the ad panel";
    EXPECT_EQ(AdService::operations(),
              (std::vector<std::string>{"ShowBannerBottom", "HideTopBanner"}));

    // running -> dying: the car sends "GameOver" 2 and is gone; pausing still works.
    s.gc->score = 250;
    // Die removes the car but does not end the run at once: for a while there is no active car and
    // isGameOver is still false.
    s.player->Die(0);
    e.frame(kDt);
    EXPECT_EQ(s.gc->activeCar(), nullptr);
    EXPECT_FALSE(s.gc->isGameOver);
    // This pause stays on through the wait for the end. As pausing leaves the time scale alone,
    // the countdown goes on and the run ends on time.
    tap(Key::Escape);
    EXPECT_TRUE(s.gc->isPaused);
    EXPECT_TRUE(s.pauseCanvas->activeSelf());

    // dying -> over, 2 s after the death: the in-run interfaces go, the end interface comes.
    const double died = e.time().time - 2 * kDt;
    runUntil(died + 2 - kDt);
    EXPECT_FALSE(s.gc->isGameOver);
    e.frame(kDt);
    EXPECT_TRUE(s.gc->isGameOver);
    EXPECT_TRUE(s.gameOverCanvas->activeSelf());
    EXPECT_EQ(labelText(*s.gameOverCanvas, "Base/TextScore"), "SCORE 250");
    EXPECT_EQ(labelText(*s.gameOverCanvas, "Base/TextHighScore"), "HIGH SCORE 250");
    EXPECT_EQ(played("gameover"), 1);
    // The in-run interfaces are looked up one frame after the end, when their removal has taken
    // effect.
    e.frame(kDt);
    EXPECT_EQ(e.find("PauseCanvas"), nullptr);
    EXPECT_EQ(e.find("GameCanvas"), nullptr);

    // over: the end takes precedence over the pause flag; the pause button leaves.
    tap(Key::Escape);
    e.frame(kDt);
    EXPECT_EQ(loads(), std::vector<std::string>{"MainMenu"});
}

TEST_F(RunFlowTest, ConfirmAfterTheEndRestartsTheSceneAfterAdvertsAndKeepsTheTimeScale) {
    RunScene s = buildRun();
    // Runs past the delayed requests and the button of creation, the last of which comes at 3.5 s,
    // so none of them falls into the part measured below.
    runUntil(4);
    s.gc->Victory();
    e.setTimeScale(1.3f);
    e.frame(kDt);
    AdService::reset();
    // The key is seen in the coming frame, and with the time scale at 1.3 that frame moves the
    // clock by 1.3 times kDt.
    const double pressed = e.time().time + kDt * 1.3;
    tap(Key::Return);
    tap(Key::Return);  // a second routine; the first to finish reloads
    runUntil(pressed + 1 - 1e-6);
    EXPECT_TRUE(loads().empty());
    e.frame(kDt);
    e.frame(kDt);
    EXPECT_EQ(loads(), std::vector<std::string>{"Road1"});
    // One pair of requests for two presses: the reload ends the second routine before it can ask
    // for its own.
    EXPECT_EQ(AdService::operations(),
              (std::vector<std::string>{"ShowInterstitial", "ShowRectangleBannerTop"}));
    EXPECT_FLOAT_EQ(e.timeScale(), 1.3f);
}

TEST_F(RunFlowTest, RestartNeverEndsWhileTheGameIsFrozen) {
    RunScene s = buildRun();
    e.frame(kDt);
    s.gc->Restart();
    s.gc->Stop00();
    // Counts frames instead of using runUntil, because the scaled clock no longer moves. The wait
    // inside Restart uses the same clock, so it neither asks for an advert nor loads.
    e.runFrames(200, kDt);
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(AdService::interstitialCount(), 0);
}

TEST_F(RunFlowTest, EveryEndAddsTheScoreToTheMoneyAndOnlyABetterScoreIsSaved) {
    struct Case {
        const char* what;
        std::optional<int> best;
        std::optional<int> money;
        int score;
        bool victory;
        bool withCanvas;
        std::optional<int> bestAfter;  // empty: never written
        int moneyAfter;
        const char* highLine;
    };
    // Money grows by the score whatever the best is: 1000 and 500 give 1500. The best is replaced
    // if the score is higher, so 500 against 500 stays. Without an end interface the best is left
    // at 100 even though 400 beats it, while the money still becomes 410.
    const Case cases[] = {
        {"a better score is saved", 300, 1000, 500, false, true, 500, 1500, "HIGH SCORE 500"},
        {"an equal score keeps the old best", 500, 0, 500, false, true, 500, 500, "HIGH SCORE 500"},
        {"a score of 0 still writes the money", std::nullopt, std::nullopt, 0, false, true,
         std::nullopt, 0, "HIGH SCORE 0"},
        {"victory saves the same way", 100, 10, 400, true, true, 400, 410, "HIGH SCORE 400"},
        {"no end interface: money only", 100, 10, 400, false, false, 100, 410, nullptr},
    };
    for (const Case& c : cases) {
        PrefsStore::use(std::make_shared<MemoryStore>());
        if (c.best) PrefsStore::SetInt("Road1_HighScore", *c.best);
        if (c.money) PrefsStore::SetInt("Money", *c.money);
        RunScene s = buildRun("Road1", [&](RunScene& sc) {
            // Just the controller's reference is emptied; the object itself stays, so its label
            // can be checked below for having been left blank.
            if (!c.withCanvas) sc.gc->gameOverCanvas = {};
        });
        e.frame(kDt);
        s.gc->score = c.score;
        SceneObject* canvas = c.victory ? s.victoryCanvas : s.gameOverCanvas;
        if (c.victory) {
            s.gc->Victory();
        } else {
            // The message starts a delayed end, here with a delay of 0, and needs a frame to act.
            // Victory takes effect within the call.
            e.sendMessage(*s.controllerObject, "GameOver", Arg(0.f));
            e.frame(kDt);
        }
        EXPECT_TRUE(s.gc->isGameOver) << c.what;
        // Asks for the key itself, because reading a missing value could not be told from a stored
        // 0.
        EXPECT_EQ(PrefsStore::HasKey("Road1_HighScore"), c.bestAfter.has_value()) << c.what;
        if (c.bestAfter) {
            EXPECT_EQ(PrefsStore::GetInt("Road1_HighScore"), *c.bestAfter) << c.what;
        }
        // The default of -1 shows up if the money was not written, which matters for the row whose
        // expected money is 0.
        EXPECT_EQ(PrefsStore::GetInt("Money", -1), c.moneyAfter) << c.what;
        if (c.highLine) {
            EXPECT_TRUE(canvas->activeSelf()) << c.what;
            EXPECT_EQ(labelText(*canvas, "Base/TextScore"), "SCORE " + std::to_string(c.score))
                << c.what;
            EXPECT_EQ(labelText(*canvas, "Base/TextHighScore"), c.highLine) << c.what;
        } else {
            EXPECT_EQ(labelText(*s.gameOverCanvas, "Base/TextScore"), "") << c.what;
        }
    }
}

TEST_F(RunFlowTest, ARunPaysItsScoreIntoTheMoneyOnce) {
    struct Case {
        const char* what;
        std::function<void(RunScene&)> end;
    };
    // Every case triggers the end twice, by two deaths, two messages or two different endings.
    // Paying twice would leave 600 instead of 350.
    const Case cases[] = {
        {"two killing blocks in one frame",
         [&](RunScene& s) {
             e.sendMessage(*s.car, "Die", Arg(0));
             e.sendMessage(*s.car, "Die", Arg(0));
         }},
        {"GameOver twice",
         [&](RunScene& s) {
             e.sendMessage(*s.controllerObject, "GameOver", Arg(0.f));
             e.runFrames(5, kDt);
             e.sendMessage(*s.controllerObject, "GameOver", Arg(0.f));
         }},
        {"victory, then GameOver",
         [&](RunScene& s) {
             s.gc->Victory();
             e.sendMessage(*s.controllerObject, "GameOver", Arg(0.f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrefsStore::use(std::make_shared<MemoryStore>());
        PrefsStore::SetInt("Money", 100);
        RunScene s = buildRun("Road1");
        e.frame(kDt);
        s.gc->score = 250;
        c.end(s);
        // Runs long enough to cover the 2 s between a death and the end, and a second end that
        // might follow the first.
        e.runFrames(64 * 3, kDt);
        EXPECT_TRUE(s.gc->isGameOver);
        EXPECT_EQ(PrefsStore::GetInt("Money"), 350);
        EXPECT_EQ(PrefsStore::GetInt("Road1_HighScore"), 250);
    }
}

// With 10 left below the upper limit a score of 400 fills the money up to that limit. The mirrored
// case uses a score of -400, which is possible because scores may go below 0.
TEST_F(RunFlowTest, MoneyFromARunStopsAtTheLimitsInsteadOfWrapping) {
    const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (auto [money, score, after] :
         {std::tuple{top - 10, 400, top}, {bottom + 10, -400, bottom}}) {
        PrefsStore::use(std::make_shared<MemoryStore>());
        PrefsStore::SetInt("Money", money);
        RunScene s = buildRun("Road1");
        e.frame(kDt);
        s.gc->score = score;
        s.gc->Victory();
        EXPECT_EQ(PrefsStore::GetInt("Money"), after) << score;
    }
}

TEST_F(RunFlowTest, ScenesKeepTheirOwnBestScoreAndTheMoneyKeyIsASetting) {
    // The store is not replaced between the two runs, so both pay into the same Coins entry, 300
    // and then 200, while their best scores stay under separate scene keys.
    for (const char* scene : {"Road1", "Road2"}) {
        RunScene s = buildRun(scene, [](RunScene& sc) { sc.gc->moneyStoreKey = "Coins"; });
        e.frame(kDt);
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses.
        s.gc->score = scene == std::string("Road1") ? 300 : 200;
        s.gc->Victory();
    }
    EXPECT_EQ(PrefsStore::GetInt("Road1_HighScore"), 300);
    EXPECT_EQ(PrefsStore::GetInt("Road2_HighScore"), 200);
    EXPECT_EQ(PrefsStore::GetInt("Coins"), 500);
    EXPECT_FALSE(PrefsStore::HasKey("Money"));
}

TEST_F(RunFlowTest, VictoryStopsTheCarAndPlaysItsSound) {
    RunScene s = buildRun("Road1", [](RunScene& sc) { sc.gc->scoreToWin = 300; });
    e.frame(kDt);
    // Reaches the winning score through the usual score change; the run is over as soon as the
    // message returns, with no frame in between.
    e.sendMessage(*s.controllerObject, "ChangeScore", Arg(300.f));
    EXPECT_TRUE(s.gc->isGameOver);
    EXPECT_TRUE(s.player->isVictorious);
    EXPECT_TRUE(s.victoryCanvas->activeSelf());
    EXPECT_EQ(played("victory"), 1);
    // Taken after the win, so the equal position ten frames later shows that the car got no
    // further movement.
    const Vec3 at = s.car->position();
    e.runFrames(10, kDt);
    EXPECT_EQ(s.car->position(), at);
}

TEST_F(RunFlowTest, DelayAdsAsksForAnInterstitialThenTheRectangleBanner) {
    RunScene s = buildRun();
    // Lets the banner request made by creation pass first, so that after the reset the timeline
    // holds what DelayAds asks for, 1 s and 1.5 s after its start.
    runUntil(4);
    AdService::reset();
    const double t0 = e.time().time;
    s.gc->startRoutine("DelayAds");
    runUntil(t0 + 2);
    EXPECT_EQ(adverts(),
              (Timeline{{t0 + 1, "ShowInterstitial"}, {t0 + 1.5, "ShowRectangleBannerTop"}}));
}

}  // namespace
}  // namespace arcade_test
