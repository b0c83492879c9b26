// The endless road: layout of turns, straight runs, items and details; score, level-ups and
// speed; turning the car; the late step that builds ahead and moves the camera.
#include <cmath>
#include <limits>
#include <optional>

#include "arcade_fixture.h"
#include "platform/core/mathf.h"

namespace arcade_test {
namespace {

// Ends of the int range for the score table below, where sums past them are expected to stop at
// the limit instead of wrapping.
constexpr int kTop = std::numeric_limits<int>::max();
constexpr int kBottom = std::numeric_limits<int>::min();

// Snapshot of one road copy, reduced to what a layout check compares: name, position and the y
// angle of its rotation.
struct Placed {
    std::string name;
    Vec3 position;
    float yaw;
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << p.name << " (" << p.position.x << ", " << p.position.y << ", " << p.position.z
              << ") yaw " << p.yaw;
}

// Yaw is compared through deltaAngle instead of a plain subtraction, so a rotation read back as
// 360 matches an expected 0. Positions may differ by less than 1e-4 on each axis, yaw by less than
// 1e-3 degrees.
bool near(const Placed& a, const Placed& b) {
    auto close = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
    const float dy = std::fabs(math::deltaAngle(a.yaw, b.yaw));
    return a.name == b.name && close(a.position.x, b.position.x) &&
           close(a.position.y, b.position.y) && close(a.position.z, b.position.z) && dy < 1e-3f;
}

class RoadTest : public ArcadeTest {
  protected:
    // Keeps the order of copies(), which expectLayout relies on when it matches entries by index.
    std::vector<Placed> placed() {
        std::vector<Placed> out;
        for (SceneObject* o : copies())
            out.push_back({o->name(), o->position(), o->eulerAngles().y});
        return out;
    }
    void expectLayout(const std::vector<Placed>& expected) {
        auto got = placed();
        // A size mismatch returns here, before the loop would index past the shorter list. It
        // leaves just this helper; the calling test carries on.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(near(got[i], expected[i]))
                << "#" << i << ": got " << got[i] << ", expected " << expected[i];
    }
};

// Four repetitions give turn, run, turn, run. Pieces lie 2 apart: the first turn stands at z 2,
// run 1 goes along x to 2 and 4, the second turn is at x 6, and run 2 goes along z to 4, 6 and 8.
// Items follow the piece they lie on, so the expected order is creation order.
TEST_F(RoadTest, SectionsAlternateTurnsAndRunsWithItemsAndDetails) {
    RunScene s = buildRun();
    e.frame(kDt);  // start-up: no sections (precreateRoads 0)
    ASSERT_TRUE(copies().empty());

    // Run 1: 2.5 rounds to 2 pieces, items on the line 0.25 to the right of the road.
    // Run 2: 3 pieces, side -0.5; its middle piece gets a detail pushed 5 to the left, turned 45.
    for (float f : {2.5f, 0.25f, 3.0f, -0.5f, -5.0f}) rnd->pushFloat(f);
    // Item draws index the list A, B, B, so 0 gives ItemA while 1 and 2 both give ItemB. In run 2
    // the third and fourth numbers, 0 and 45, belong to the detail: its template index and its
    // turn, drawn between the items of pieces 2 and 3.
    for (int i : {0, 2, /*run 2*/ 1, 0, 0, 45, 2}) rnd->pushInt(i);
    s.gc->createSection(4);

    // Heading 90 has the right side at -z; heading 0 at +x. The ground is at y -0.5.
    expectLayout({
        {"Turn(Clone)", {0, 0, 2}, 0},
        {"Straight(Clone)", {2, 0, 2}, 90},
        {"ItemA(Clone)", {2, 0, 1.75f}, 0},
        {"Straight(Clone)", {4, 0, 2}, 90},
        {"ItemB(Clone)", {4, 0, 1.75f}, 0},
        {"Turn(Clone)", {6, 0, 2}, 180},
        {"Straight(Clone)", {6, 0, 4}, 0},
        {"ItemB(Clone)", {5.5f, 0, 4}, 0},
        {"Straight(Clone)", {6, 0, 6}, 0},
        {"ItemA(Clone)", {5.5f, 0, 6}, 0},
        {"Detail(Clone)", {1, -0.5f, 6}, 45},
        {"Straight(Clone)", {6, 0, 8}, 0},
        {"ItemB(Clone)", {5.5f, 0, 8}, 0},
    });
    // The heading went from 0 to 90 at the first turn and back to 0 at the second.
    EXPECT_EQ(s.gc->roadDirection, 0);
    EXPECT_FALSE(s.gc->previousWasATurn);
    // The road's end is the last road piece, index 11, and not the last copy, which is the item at
    // index 12. The next section is placed from this piece, so pointing it at an item would shift
    // the road sideways.
    EXPECT_EQ(s.gc->nextRoadSection.get(), copies()[11]);
    // Empty queues show that every prepared draw was used; a skipped draw would leave a number
    // behind and shift the meaning of those after it.
    EXPECT_EQ(rnd->pendingFloats(), 0u);
    EXPECT_EQ(rnd->pendingInts(), 0u);
}

// The middle one of the three repetitions is the run that gets no pieces. It still counts as a
// section, so the next one is a turn again, set one piece length further along heading 90, at x 2.
TEST_F(RoadTest, EmptyRunPutsTwoTurnsTogetherTheSecondTurningBack) {
    RunScene s = buildRun();
    e.frame(kDt);
    rnd->pushFloat(0.4f);  // rounds to 0 pieces
    rnd->pushFloat(0.f);
    s.gc->createSection(3);
    expectLayout({{"Turn(Clone)", {0, 0, 2}, 0}, {"Turn(Clone)", {2, 0, 2}, 180}});
    EXPECT_EQ(s.gc->roadDirection, 0);
    EXPECT_TRUE(s.gc->previousWasATurn);
}

// The halves tell the rounding modes apart: 0.5 gives 0 and 2.5 gives 2, where rounding halves
// away from zero would give 1 and 3. 1.5 and 3.5 go up to the even 2 and 4.
TEST_F(RoadTest, RunLengthRoundsHalvesToEven) {
    const std::vector<std::pair<float, int>> cases{{0.f, 0},   {0.5f, 0}, {1.5f, 2}, {2.5f, 2},
                                                   {3.49f, 3}, {3.5f, 4}, {5.f, 5}};
    for (auto [draw, pieces] : cases) {
        // Pretending that a turn came last makes the single section a run, so the one queued
        // number is its length.
        RunScene s = buildRun("Road1", [](RunScene& sc) { sc.gc->previousWasATurn = true; });
        e.frame(kDt);
        rnd->pushFloat(draw);
        s.gc->createSection(1);
        int straights = 0;
        // Copies also include items, so pieces are counted by name; the comparison adds 1 or 0.
        for (SceneObject* o : copies()) straights += o->name() == "Straight(Clone)";
        EXPECT_EQ(straights, pieces) << "draw " << draw;
    }
}

TEST_F(RoadTest, MissingTemplatesAndEmptyListsDegradeAsDocumented) {
    {  // No turn template: only straight runs, heading 0 throughout.
        RunScene s = buildRun("Road1", [](RunScene& sc) { sc.gc->roadTurn = {}; });
        e.frame(kDt);
        // Runs of 1 and 2 pieces, each draw pair being length and side. Three pieces with an item
        // each make 6 copies, the pieces at indexes 0, 2 and 4. The third piece at z 6 is three
        // steps of 2 straight ahead, so no turn was slipped in.
        for (float f : {1.f, 0.f, 2.f, 0.f}) rnd->pushFloat(f);
        s.gc->createSection(2);
        auto got = placed();
        ASSERT_EQ(got.size(), 6u);
        EXPECT_EQ(got[4].name, "Straight(Clone)");
        EXPECT_FLOAT_EQ(got[4].position.z, 6);
    }
    {  // No straight template: the road stops after the next turn; later repetitions build nothing.
        RunScene s = buildRun("Road1", [](RunScene& sc) { sc.gc->roadStraight = {}; });
        e.frame(kDt);
        s.gc->createSection(5);
        // The single copy is the turn of the first repetition. The flag stays true after it, so
        // the four remaining repetitions ask for a run that cannot be built.
        EXPECT_EQ(copies().size(), 1u);
        EXPECT_TRUE(s.gc->previousWasATurn);
    }
    {  // No item templates: no items and no index draws. A detail without a mesh renderer
       // counts as 0 wide: it is pushed out by defaultRoadSize plus up to detailsOffset.
        RunScene s = buildRun("Road1", [&](RunScene& sc) {
            sc.gc->itemDrops.clear();
            sc.gc->previousWasATurn = true;
            sc.gc->roadDirection = 90;
            // The replacement detail is a plain object with no renderer to measure, placed under
            // the same parent as the usual detail template.
            sc.gc->groundDetails = {e.createObject("Bare", sc.detail->parent()).ref()};
        });
        e.frame(kDt);
        // Three pieces, side 0, then a push of 6 for the detail. At heading 90 the right side is
        // -z, so the detail beside the middle piece at x 4 lands on z -6.
        for (float f : {3.f, 0.f, 6.f}) rnd->pushFloat(f);
        rnd->pushInt(0);  // the detail
        rnd->pushInt(0);  // its turn
        s.gc->createSection(1);
        expectLayout({{"Straight(Clone)", {2, 0, 0}, 90},
                      {"Straight(Clone)", {4, 0, 0}, 90},
                      {"Bare(Clone)", {4, -0.5f, -6}, 0},
                      {"Straight(Clone)", {6, 0, 0}, 90}});
        EXPECT_EQ(rnd->pendingInts(), 0u);
    }
}

TEST_F(RoadTest, StartUpShowsScoreHidesEndInterfacesPicksStoredCarAndOpensWithALevelUp) {
    PrefsStore::SetInt("CurrentPlayer", 1);
    PrefsStore::SetInt("Road1_HighScore", 700);
    // A best score of another scene, there to show that start-up reads the key of its own scene
    // and gets 700.
    PrefsStore::SetInt("Road2_HighScore", 50);
    RunScene s = buildRun("Road1", [&](RunScene& sc) {
        sc.car2 = &e.createObject("Car2");
        sc.car2->setPosition({0, 0, -40});
        auto& p2 = sc.car2->addComponent<LanePlayer>();
        p2.wheels = {e.createObject("W0", sc.car2).ref(), e.createObject("W1", sc.car2).ref()};
        p2.camss = {e.createObject("C0", sc.car2).ref(), e.createObject("C1", sc.car2).ref()};
        sc.gc->playerObjects.push_back(sc.car2->ref());
        // Left empty so that start-up has to find the camera itself, which is checked further
        // down.
        sc.gc->cameraObject = {};
        sc.gc->groundObject = {};  // keeps the per-frame step from sampling the camera
        sc.gc->precreateRoads = 2;
        sc.gc->levelUpMessages = {"FASTER!", "GO!"};
        // Switched on beforehand; otherwise finding it hidden after start-up would prove nothing.
        sc.victoryCanvas->setActive(true);
    });
    rnd->pushFloat(0.f);  // the second section is an empty run
    rnd->pushFloat(0.f);
    rnd->pushInt(1);  // the message
    EXPECT_TRUE(s.pauseCanvas->activeSelf()) << "shown by the creation step";
    e.frame(kDt);

    EXPECT_EQ(labelText(*s.scoreText), "0$");
    EXPECT_FALSE(s.gameOverCanvas->activeSelf());
    EXPECT_FALSE(s.victoryCanvas->activeSelf());
    EXPECT_FALSE(s.pauseCanvas->activeSelf());
    EXPECT_EQ(s.gc->highScore, 700);
    // ItemB stands in the list twice, so an even index draw picks it twice as often as ItemA.
    EXPECT_EQ(s.gc->itemDropList,
              (std::vector<Ref<SceneObject>>{s.itemA->ref(), s.itemB->ref(), s.itemB->ref()}));
    EXPECT_EQ(s.gc->currentPlayer, 1);
    EXPECT_FALSE(s.car->activeSelf());
    EXPECT_TRUE(s.car2->activeSelf());
    // The position comes from the second car, at z -40, so it was read after the stored car had
    // been chosen.
    EXPECT_EQ(s.gc->playerPos, Vec3(0, 0, -40));
    EXPECT_EQ(s.gc->cameraObject.get(), s.camera);
    EXPECT_EQ(copies().size(), 1u) << "a turn, then an empty run";
    EXPECT_EQ(labelText(*s.message, "Base/Text"), "GO!");
    EXPECT_EQ(played("levelup"), 1);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.f) << "the start-up leaves the time scale alone";
}

TEST_F(RoadTest, StoredCarOutsideTheListFallsBackToAValidOne) {
    struct Case {
        std::optional<int> stored;
        int configured;
        int expected;
        bool logged;
    };
    // The list holds two cars, so 0 and 1 are valid. A valid stored index wins; without one the
    // configured index is used; if that is invalid too, as with 5 and 4, car 0 is taken. An error
    // is logged when a stored value had to be rejected, not when none exists.
    const Case cases[] = {{std::nullopt, 1, 1, false},
                          {0, 1, 0, false},
                          {5, 1, 1, true},
                          {5, 4, 0, true},
                          {-1, 0, 0, true}};
    for (const Case& c : cases) {
        // A new store per case keeps a CurrentPlayer written by one case from reaching the next.
        PrefsStore::use(std::make_shared<MemoryStore>());
        if (c.stored) PrefsStore::SetInt("CurrentPlayer", *c.stored);
        log::Capture logs;
        RunScene s = buildRun("Road1", [&](RunScene& sc) {
            SceneObject& other = e.createObject("Car2");
            other.addComponent<LanePlayer>();
            sc.gc->playerObjects.push_back(other.ref());
            sc.gc->currentPlayer = c.configured;
        });
        e.frame(kDt);
        EXPECT_EQ(s.gc->currentPlayer, c.expected) << "stored " << c.stored.value_or(-99);
        EXPECT_EQ(logs.contains("outside playerObjects"), c.logged)
            << "stored " << c.stored.value_or(-99);
        EXPECT_TRUE(s.gc->activeCar()->activeSelf());
    }
}

TEST_F(RoadTest, ScoreLevelsUpAtMostOncePerChangeAndWinningBeatsLevellingUp) {
    struct Case {
        const char* what;
        int every;
        int toWin;
        std::vector<int> changes;
        int score;
        int increase;
        float scale;
        int levelUps;  // after the start-up's own effect
        bool won;
    };
    // A change adds to both score and increaseCount; a level-up takes one step off increaseCount
    // and adds 0.1 to the speed. So 1000 with a step of 500 leaves 500 and speed 1.1, and a
    // following change of 0 uses up that surplus for 1.2. In the winning row 600 levels up and
    // leaves 100, then 400 reaches 1000 and wins, leaving 500 without a second level-up.
    const Case cases[] = {
        {"one big change, one step", 500, 0, {1000}, 1000, 500, 1.1f, 1, false},
        {"the surplus levels up on the next change, even 0",
         500,
         0,
         {1000, 0},
         1000,
         0,
         1.2f,
         2,
         false},
        {"three steps", 500, 0, {500, 500, 500}, 1500, 0, 1.3f, 3, false},
        {"below a step", 500, 0, {300, 100}, 400, 400, 1.f, 0, false},
        {"negative changes go below 0", 500, 0, {-200}, -200, -200, 1.f, 0, false},
        {"every change levels up without a step size", 0, 0, {5}, 5, 5, 1.2f, 1, false},
        {"the win takes precedence", 500, 1000, {600, 400}, 1000, 500, 1.1f, 1, true},
        {"scores stop at the limits", 500, 0, {kTop, 1000}, kTop, kTop - 500, 1.2f, 2, false},
        {"a step of the lowest int never wraps", kBottom, 0, {5}, 5, kTop, 1.2f, 1, false},
    };
    for (const Case& c : cases) {
        RunScene s = buildRun("Road1", [&](RunScene& sc) {
            sc.gc->levelUpEveryScore = c.every;
            sc.gc->scoreToWin = c.toWin;
        });
        // Start-up does not reset the time scale, so without this a case would begin at the speed
        // the previous one reached. It has to come before the frame, because with a step of 0
        // start-up itself already raises the scale to 1.1.
        e.setTimeScale(1);
        e.frame(kDt);
        // Drops the level-up sound of start-up, so the count covers the listed changes alone.
        e.service<AudioSystem>().clearEvents();
        for (int v : c.changes) s.gc->ChangeScore(v);
        EXPECT_EQ(s.gc->score, c.score) << c.what;
        EXPECT_EQ(s.gc->increaseCount, c.increase) << c.what;
        EXPECT_FLOAT_EQ(e.timeScale(), c.scale) << c.what;
        EXPECT_FLOAT_EQ(s.gc->gameSpeed, c.scale) << c.what;
        EXPECT_EQ(played("levelup"), c.levelUps) << c.what;
        EXPECT_EQ(s.gc->isGameOver, c.won) << c.what;
        EXPECT_EQ(labelText(*s.scoreText), std::to_string(c.score) + "$") << c.what;
    }
}

// Start-up passes a score change of 0 through the usual path, which levels up when the step is 0.
// That gives one sound and the 0.1 of speed; the opening effect adds the other sound but no speed.
TEST_F(RoadTest, StartUpOpensWithTwoLevelUpsWhenEveryChangeLevelsUp) {
    buildRun("Road1", [](RunScene& sc) { sc.gc->levelUpEveryScore = 0; });
    e.frame(kDt);
    EXPECT_EQ(played("levelup"), 2);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.1f);
}

// Truncation goes toward zero: 100.7 counts as 100 and -0.9 as 0. Rounding down would turn the
// second into -1 and leave 99.
TEST_F(RoadTest, ChangeScoreByMessageTruncatesARealArgument) {
    RunScene s = buildRun();
    e.frame(kDt);
    EXPECT_TRUE(e.sendMessage(*s.controllerObject, "ChangeScore", Arg(100.7f)));
    EXPECT_TRUE(e.sendMessage(*s.controllerObject, "ChangeScore", Arg(-0.9f)));
    EXPECT_EQ(s.gc->score, 100);
}

TEST_F(RoadTest, TurnButtonAlternatesHeadingsUntilPausedOrTheCarIsGone) {
    RunScene s = buildRun();
    e.frame(kDt);
    std::vector<float> sent;
    for (int i = 0; i < 3; ++i) {
        tap(Key::Return);
        sent.push_back(s.player->turnDirection);
    }
    EXPECT_EQ(sent, (std::vector<float>{90, 0, 90}));

    s.gc->Pause();
    // Called directly, since the Return key resumes a paused run instead of turning the car.
    s.gc->TurnPlayer();
    EXPECT_EQ(s.player->turnDirection, 90);
    s.gc->Unpause();

    // The car dies next to the road's end: a live car there would get more road.
    s.car->setPosition({0, 0, -1});
    e.destroy(*s.car);
    // The destroyed car is gone after this frame, so the pieces are counted from a settled state.
    e.frame(kDt);
    const size_t pieces = copies().size();
    s.gc->nextRoadSection = s.road0->ref();
    s.camera->setPosition({0, 10, 0});
    tap(Key::Return);
    e.runFrames(10, kDt);
    // Index 1 stands for heading 90, left by the third tap; one more turn would have set it to 0.
    EXPECT_EQ(s.gc->turnDirectionIndex, 1) << "no turn without a car";
    EXPECT_EQ(copies().size(), pieces) << "no more road";
    EXPECT_EQ(s.camera->position(), Vec3(0, 10, 0)) << "the camera stays";
}

TEST_F(RoadTest, LateStepBuildsOneSectionPerFrameWhileTheCarIsNearTheEnd) {
    RunScene s = buildRun("Road1", [](RunScene& sc) { sc.car->setPosition({0, 0, 0}); });
    e.frame(kDt);
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(copies()[0]->name(), "Turn(Clone)");

    int frames = 1;
    auto endDistance = [&] {
        return math::magnitude(s.car->position() - s.gc->nextRoadSection->position());
    };
    // Each section flips previousWasATurn, even an empty run, so a flip per frame means a section
    // was built. The limit of 200 frames ends the loop if the road stops growing, and the
    // assertion after it tells the two exits apart.
    while (endDistance() < 20 && frames < 200) {
        const bool wasTurn = s.gc->previousWasATurn;
        e.frame(kDt);
        ++frames;
        EXPECT_NE(s.gc->previousWasATurn, wasTurn) << "one section per frame";
    }
    ASSERT_GE(endDistance(), 20.f);
    const size_t built = copies().size();
    e.runFrames(5, kDt);
    EXPECT_EQ(copies().size(), built);

    // The camera keeps its height above the car, the message sits on it, the ground follows
    // the camera (one frame behind, as it moves in the per-frame step) and scrolls its texture.
    const Vec3 car = s.car->position();
    EXPECT_EQ(s.camera->position(), Vec3(car.x, 10, car.z));
    EXPECT_EQ(s.message->position(), car);
    // One more frame lets the ground catch up with the camera position reached above, as it
    // follows with the value sampled before the late step.
    e.frame(kDt);
    const Vec3 cam = s.camera->position();
    const Vec3 ground = s.ground->position();
    EXPECT_FLOAT_EQ(ground.y, -0.5f);
    EXPECT_FLOAT_EQ(ground.z, s.gc->playerPos.z);
    const Vec2 offset = s.ground->getComponent<MeshRenderer>()->material()->mainTextureOffset;
    // The texture moves against the ground by 0.4 per unit, so at z 10 the offset is -4.
    EXPECT_FLOAT_EQ(offset.x, s.gc->playerPos.x * -0.4f);
    EXPECT_FLOAT_EQ(offset.y, s.gc->playerPos.z * -0.4f);
    EXPECT_LT(s.gc->playerPos.z, cam.z) << "sampled before the car moved on this frame";
}

}  // namespace
}  // namespace arcade_test
