// The arcade car (driving, turning, speed-up, death, victory), touchable blocks and the small
// removal, rotation-lock and randomising components of road pieces and effects.
#include <cmath>

#include "arcade/LaneLockRotation.h"
#include "arcade/LaneRandomizeTransform.h"
#include "arcade/LaneRemoveAfterDistance.h"
#include "arcade/LaneRemoveAfterTime.h"
#include "arcade_fixture.h"
#include "platform/core/mathf.h"
#include "platform/physics/collider.h"

namespace arcade_test {
namespace {

// Holds a minimal scene for one car: the player component, two wheels, two cameras and a game
// controller that receives the car's messages. The member pointers are null until car() has built
// the scene, so a test has to call it before yaw() or any use of carObject, player, receiver or
// cams.
class CarTest : public ArcadeTest {
  protected:
    // A car on its own, with a receiver for its messages tagged "GameController".
    LanePlayer& car(float turnSpeed = 100) {
        // The builder captures this fixture by reference and fills its pointers while the scene is
        // being built. The components are therefore fully configured before the first frame, in
        // which the car does its start-up.
        e.buildScene("Road1", [&](Engine& en) {
            SceneObject& gc = en.createObject("GameController");
            gc.setTag("GameController");
            gc.addComponent<AudioSource>().playOnStart = false;
            receiver = &gc.addComponent<LaneGameController>();
            receiver->pausebtn = en.createObject("PauseButton").ref();
            carObject = &en.createObject("Car");
            player = &carObject->addComponent<LanePlayer>();
            player->turnSpeed = turnSpeed;
            player->wheels = {en.createObject("WheelL", carObject).ref(),
                              en.createObject("WheelR", carObject).ref()};
            cams = {&en.createObject("OpeningCam"), &en.createObject("RunningCam")};
            // The second camera begins hidden, so the later switch shows on both cameras: one goes
            // off and the other comes on.
            cams[1]->setActive(false);
            player->camss = {cams[0]->ref(), cams[1]->ref()};
            receiver->playerObjects = {carObject->ref()};
            receiver->nextRoadSection = en.createObject("FarRoad").ref();
            // Placed 1000 units ahead, far beyond what the car covers in these tests.
            receiver->nextRoadSection->setPosition({0, 0, 1000});
        });
        return *player;
    }
    // World heading in degrees, 0 along +z, which is the way the car drives at first.
    float yaw() const { return carObject->eulerAngles().y; }

    LaneGameController* receiver = nullptr;
    SceneObject* carObject = nullptr;
    LanePlayer* player = nullptr;
    std::vector<SceneObject*> cams;
};

// A frame turns the car by turnSpeed times the frame time, as a share of the angle still to go. At
// 100 and 1/60 s that is about 1.67, more than the whole, and the heading still ends at 90 and not
// beyond, so the share is capped at 1.
TEST_F(CarTest, DefaultTurnSpeedFacesTheNewHeadingWithinOneFrame) {
    LanePlayer& p = car();
    // Start-up runs in this frame, so the turn is asked of a car that is already running.
    e.frame(1.0 / 60);
    p.SetTurn(90);
    e.frame(1.0 / 60);
    EXPECT_FLOAT_EQ(yaw(), 90);
    EXPECT_NEAR(player->wheels[0]->eulerAngles().y, 90, 1e-3);
    EXPECT_NEAR(player->wheels[1]->eulerAngles().y, 90, 1e-3);
}

// With turnSpeed 10 the share is 10/60, one sixth of the remaining angle per frame. From 90
// degrees to go, the first frame turns 15 and leaves 75, the second turns 12.5 and leaves 62.5, so
// the yaw reads 15 and then 27.5.
TEST_F(CarTest, SlowTurnApproachesBySixthsThenSnapsWithinFiveDegrees) {
    LanePlayer& p = car(10);
    e.frame(1.0 / 60);
    p.SetTurn(90);
    std::vector<float> yaws;
    for (int i = 0; i < 17; ++i) {
        e.frame(1.0 / 60);
        yaws.push_back(yaw());
    }
    EXPECT_NEAR(yaws[0], 15, 1e-3);
    EXPECT_NEAR(yaws[1], 27.5f, 1e-3);
    // After 16 frames 90 * (5/6)^16, about 4.87 degrees, is left. That is already under the 5
    // degree limit, yet this frame still ended with an ordinary step: the limit is tested against
    // the angle a frame starts with, so the snap comes one frame later.
    EXPECT_NEAR(yaws[15], 90 - 90 * std::pow(5.f / 6, 16.f), 1e-2)
        << "within 5 degrees, not snapped yet";
    // Compared exactly, because the snap sets the heading itself and does not merely come close to
    // it.
    EXPECT_EQ(yaws[16], 90) << "snapped";
    // Turning back to 0 goes the short way (through 75, not through 105).
    p.SetTurn(0);
    // One sixth of the 90 degrees back to 0 is 15, which gives 75 after a single frame.
    e.frame(1.0 / 60);
    EXPECT_NEAR(yaw(), 75, 1e-3);
}

TEST_F(CarTest, MovesForwardInScaledTimeAndStandsStillWhileFrozen) {
    LanePlayer& p = car();
    e.frame(0.25);
    const Vec3 start = carObject->position();
    e.frame(0.25);
    // The starting speed is 0.1 units per second, so a quarter second moves the car 0.025 along z.
    // The position is taken after the first frame to keep start-up out of the measurement.
    EXPECT_NEAR(carObject->position().z - start.z, 0.1f * 0.25f, 1e-6);

    e.setTimeScale(0);
    // The turn is requested while time stands still. Four frames later neither position nor
    // heading has changed, so turning depends on scaled time just as driving does.
    p.SetTurn(90);
    const Vec3 frozen = carObject->position();
    e.runFrames(4, 0.25);
    EXPECT_EQ(carObject->position(), frozen);
    EXPECT_EQ(yaw(), 0);
}

// The change is a delayed call named PlayerSpeed, due 3 s after the start at 0.25, which is 3.25.
// Eleven frames reach 2.75, when the speed is still 0.1; twelve more reach 5.75, when it is 4. The
// test brackets the moment and does not pin down the exact frame.
TEST_F(CarTest, SpeedsUpAndSwitchesCamerasThreeSecondsAfterItsStart) {
    LanePlayer& p = car();
    e.runFrames(12 - 1, 0.25);  // start-up in the first frame, at time 0.25
    EXPECT_FLOAT_EQ(p.speed, 0.1f);
    e.runFrames(12, 0.25);
    EXPECT_EQ(p.speed, 4);
    EXPECT_FALSE(cams[0]->activeSelf());
    EXPECT_TRUE(cams[1]->activeSelf());
    // Nothing is pending afterwards, so the call is made once and does not repeat.
    EXPECT_FALSE(p.isInvoking("PlayerSpeed"));
}

TEST_F(CarTest, DieStartsTheGameOverAndLeavesAnEffectTurnedLikeTheCar) {
    LanePlayer& p = car();
    e.frame(kDt);
    SceneObject& templates = e.createObject("Templates");
    // The effect template hangs under an inactive parent, so it is not live in the scene itself;
    // the clone turns up at the root as "Boom(Clone)".
    templates.setActive(false);
    p.deathEffect = e.createObject("Boom", &templates).ref();
    // Moved and turned after start-up, so the effect must take the pose the car has when it dies,
    // not the one it started with.
    carObject->setPositionAndRotation({3, 0, 4}, math::quatFromEuler({0, 90, 0}));
    e.sendMessage(*carObject, "Die", Arg(7));
    EXPECT_NE(e.findPath("Car"), nullptr) << "removed at the end of the frame";
    // Removal is carried out at the end of this frame. From here on the test reads the copy and
    // the receiver and no longer touches carObject or p.
    e.frame(kDt);
    EXPECT_EQ(e.findPath("Car"), nullptr);
    SceneObject* copy = e.findPath("Boom(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), Vec3(3, 0, 4));
    EXPECT_NEAR(copy->eulerAngles().y, 90, 1e-3);
    // 128 frames of 1/64 s are the 2 s that the game over routine waits.
    e.runFrames(128, kDt);
    EXPECT_TRUE(receiver->isGameOver) << "the car's message started the 2 s routine";
}

TEST_F(CarTest, VictoryStopsTheCarAndPlaysItsAnimation) {
    LanePlayer& p = car();
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "PlayerVictory";
    clip->length = 2;
    auto& anim = carObject->addComponent<AnimationPlayer>();
    // With automatic play off, the clip can be playing later only because the Victory message
    // started it.
    anim.playAutomatically = false;
    anim.addClip(clip);
    e.frame(kDt);
    e.sendMessage(*carObject, "Victory");
    EXPECT_TRUE(p.isVictorious);
    EXPECT_TRUE(anim.isPlaying("PlayerVictory"));
    const Vec3 at = carObject->position();
    // A turn requested after the victory must have no effect. The clip has no tracks, so it cannot
    // move the car either, and the position can be compared exactly over the next eight frames.
    p.SetTurn(90);
    e.runFrames(8, kDt);
    EXPECT_EQ(carObject->position(), at);
    EXPECT_EQ(yaw(), 0);
}

TEST_F(CarTest, EachTurnPlaysOneOfTheTurnSounds) {
    LanePlayer& p = car();
    p.soundTurn = {AudioClip::named("skid1", 0.5f), AudioClip::named("skid2", 0.5f)};
    e.frame(kDt);
    // Queues the result of the next integer draw. It is pushed after the start-up frame, right
    // before the turn that is to use it, and index 1 picks skid2.
    rnd->pushInt(1);
    // Sent by name with a float argument, the way a touchable block reaches the car.
    e.sendMessage(*carObject, "SetTurn", Arg(90.f));
    EXPECT_EQ(p.turnDirection, 90);
    EXPECT_EQ(played("skid2"), 1);
    EXPECT_EQ(played("skid1"), 0);
}

// --- Blocks ------------------------------------------------------------------------------------

class BlockTest : public ArcadeTest {
  protected:
    // Builds a running scene with a pickup, and is also called again inside a test to get a fresh
    // one. The base SetUp has to come first, since the scene is built on what it prepares.
    void SetUp() override {
        ArcadeTest::SetUp();
        s = buildRun("Road1", [&](RunScene& sc) {
            blockObject = &e.createObject("Pickup");
            blockObject->setPosition({2, 0, 6});
            // Turned by 30 degrees so that an effect copying the pickup's rotation could be told
            // from one placed without any.
            blockObject->setRotation(math::quatFromEuler({0, 30, 0}));
            block = &blockObject->addComponent<LaneBlock>();
            // A default touch function is worth 100 points per touch by the player, as the scores
            // below show.
            block->touchFunctions = {Types::TouchFunction{}};
            block->soundHit = AudioClip::named("pling", 0.2f);
            // s is assigned only when buildRun returns, so the builder has to reach the scene
            // through sc.
            SceneObject& templates = *sc.straight->parent();
            block->deathEffect = e.createObject("Sparkle", &templates).ref();
            other = &e.createObject("Rock");
            // A toucher that is not the player, for the case where a touch must not count.
            other->setTag("Enemy");
        });
    }
    RunScene s;
    SceneObject* blockObject = nullptr;
    LaneBlock* block = nullptr;
    SceneObject* other = nullptr;
};

// A budget of 3 gives 300 points and removal at the third touch, and a budget of 0 means no limit:
// four touches, 400 points, still there. Touches by the rock neither score nor use up the budget,
// so a block with budget 1 survives two of them.
TEST_F(BlockTest, TouchesSendMessagesAndUseUpTheBudget) {
    struct Case {
        int budget;
        bool byPlayer;
        int touches;
        int score;
        int removedAfter;  // 0: never
    };
    const Case cases[] = {
        {3, true, 3, 300, 3}, {1, true, 1, 100, 1}, {0, true, 4, 400, 0}, {1, false, 2, 0, 0}};
    for (const Case& c : cases) {
        // Each case needs its own block and a score of 0. The sound events are cleared next so
        // that the count covers this case alone.
        SetUp();
        e.service<AudioSystem>().clearEvents();
        block->removeAfterTouches = c.budget;
        e.frame(kDt);
        int removedAt = 0;
        for (int i = 1; i <= c.touches; ++i) {
            block->touch(c.byPlayer ? *s.car : *other);
            // The touch only marks the block for removal; it leaves the scene in the frame that
            // follows.
            EXPECT_NE(e.find("Pickup"), nullptr) << "still there until the end of the frame";
            e.frame(kDt);
            if (!removedAt && !e.find("Pickup")) removedAt = i;
            // Ends the touches once the block has gone, since block must not be used after that.
            if (removedAt) break;
        }
        EXPECT_EQ(s.gc->score, c.score) << "budget " << c.budget;
        EXPECT_EQ(removedAt, c.removedAfter) << "budget " << c.budget;
        // The expected plays equal the touches made by the player: three for budget 3, four for
        // budget 0, none for the rock.
        EXPECT_EQ(played("pling"), c.byPlayer ? (c.removedAfter ? c.removedAfter : c.touches) : 0)
            << "the removing touch plays its sound too";
        SceneObject* effect = e.find("Sparkle(Clone)");
        EXPECT_EQ(effect != nullptr, c.removedAfter != 0) << "budget " << c.budget;
        if (effect) {
            EXPECT_EQ(effect->position(), Vec3(2, 0, 6));
            EXPECT_EQ(effect->rotation(), kIdentity) << "placed without rotation";
        }
    }
}

TEST_F(BlockTest, FunctionsWithoutTagOrNameAreSkippedAndTheOthersRun) {
    Types::TouchFunction noTag, noName, die;
    noTag.targetTag = "";
    noName.functionName = "";
    die.functionName = "SetTurn";
    die.targetTag = "Player";
    die.functionParameter = 90;
    // The skipped entries stand first, so a list that gave up at one of them would leave the score
    // at 0 and the heading unchanged.
    block->touchFunctions = {noTag, noName, Types::TouchFunction{}, die};
    e.frame(kDt);
    // Opened just before the touch, so an empty capture means the skipped entries are passed over
    // silently.
    log::Capture logs;
    block->touch(*s.car);
    EXPECT_EQ(s.gc->score, 100);
    EXPECT_EQ(s.player->turnDirection, 90);
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(BlockTest, HitAnimationRestartsOnEveryTouch) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Bounce";
    clip->length = 1;
    auto& anim = blockObject->addComponent<AnimationPlayer>();
    anim.playAutomatically = false;
    anim.addClip(clip);
    block->hitAnimation = clip;
    e.frame(kDt);
    block->touch(*s.car);
    e.runFrames(16, kDt);
    // Sixteen frames of 1/64 s put the one-second clip at 0.25, so it is still running when the
    // second touch comes. Time 0 right after that touch is then a real restart, not a clip that
    // had ended.
    EXPECT_NEAR(anim.state("Bounce")->time, 0.25f, 1e-6);
    block->touch(*s.car);
    EXPECT_EQ(anim.state("Bounce")->time, 0);
    EXPECT_TRUE(anim.isPlaying("Bounce"));
}

TEST_F(BlockTest, ACarDrivingIntoTheTriggerTouchesIt) {
    s.car->addComponent<BoxCollider>();
    auto& volume = blockObject->addComponent<BoxCollider>();
    volume.isTrigger = true;
    block->removeAfterTouches = 1;
    e.frame(kDt);
    // The car is set down on the pickup's own position, so the two boxes overlap. Nothing calls
    // touch here; it has to come from the contact found in the frames that follow, and a score of
    // exactly 100 shows that it counted once.
    s.car->setPosition({2, 0, 6});
    e.runFrames(4, kDt);
    EXPECT_EQ(s.gc->score, 100);
    EXPECT_EQ(e.find("Pickup"), nullptr);
}

// --- Removal, rotation lock, random look -----------------------------------------------------

TEST_F(ArcadeTest, RemoveAfterTimeCountsScaledSeconds) {
    SceneObject* fx = nullptr;
    e.buildScene("Road1", [&](Engine& en) {
        fx = &en.createObject("Smoke");
        fx->addComponent<LaneRemoveAfterTime>().removeAfter = 1;
    });
    e.setTimeScale(2);
    // At time scale 2 these frames amount to 62/64 s, just short of the limit, and the next one
    // makes exactly 1 s. Steps of 1/64 add up without rounding in binary, so the limit can be
    // tested to the frame.
    e.runFrames(31, kDt);  // 31/64 s of real time
    EXPECT_NE(e.find("Smoke"), nullptr);
    e.frame(kDt);  // half a second of real time is one scaled second
    EXPECT_EQ(e.find("Smoke"), nullptr);
}

TEST_F(ArcadeTest, RemoveAfterDistanceLooksOnlyAtWorldXBehindTheCamera) {
    std::vector<SceneObject*> pieces;
    e.buildScene("Road1", [&](Engine& en) {
        SceneObject& cam = en.createObject("Camera");
        cam.setTag("MainCamera");
        cam.setPosition({20, 10, 0});
        // The camera at x = 20 puts the limit at x = 10. The piece at 9.9 goes, the one exactly at
        // 10 stays because the comparison is strict, and its z of -100 shows that distance along
        // other axes does not count.
        const Vec3 at[] = {{9.9f, 0, 0}, {10, 0, -100}, {30, 0, 0}};
        for (const Vec3& p : at) {
            SceneObject& o = en.createObject("Piece");
            o.setPosition(p);
            o.addComponent<LaneRemoveAfterDistance>();
            pieces.push_back(&o);
        }
    });
    e.frame(kDt);
    std::vector<bool> alive;
    for (size_t i = 0; i < pieces.size(); ++i) alive.push_back(false);
    // Looks for the pieces by address among the objects still present. The stored pointers are not
    // followed, as some of them belong to removed objects.
    e.forEachObject([&](SceneObject& o) {
        for (size_t i = 0; i < pieces.size(); ++i)
            if (&o == pieces[i]) alive[i] = true;
    });
    EXPECT_EQ(alive, (std::vector<bool>{false, true, true}));
}

TEST_F(ArcadeTest, RemoveAfterDistanceFollowsMovesHidingAndTheCameraFrameByFrame) {
    // The camera at x = 20 and each piece's removal due at x < 10. Nothing is due at first; then
    // one piece is moved behind, one piece's parent is, and the camera moves on past a third,
    // all in one frame: the three go at its end. A piece hidden while it is due stays until it
    // is shown again; one disabled, until it is enabled again.
    SceneObject *cam = nullptr, *holder = nullptr;
    std::vector<SceneObject*> p;
    e.buildScene("Road1", [&](Engine& en) {
        cam = &en.createObject("Camera");
        cam->setTag("MainCamera");
        cam->setPosition({20, 10, 0});
        holder = &en.createObject("Holder");
        for (int i = 0; i < 6; ++i) {
            SceneObject& o =
                en.createObject("Piece" + std::to_string(i), i == 1 ? holder : nullptr);
            // The holder is still at the origin here, so piece 1 sits 15 units from it along x and
            // lands at 5 once the holder moves to -10.
            o.setPosition({i == 2 ? 12.f : 15.f, 0, 0});
            o.addComponent<LaneRemoveAfterDistance>();
            p.push_back(&o);
        }
    });
    // Compares addresses only, which also works for pieces that have been removed.
    auto alive = [&] {
        std::vector<bool> out;
        for (SceneObject* o : p) {
            bool found = false;
            e.forEachObject([&](SceneObject& x) { found = found || &x == o; });
            out.push_back(found);
        }
        return out;
    };
    e.frame(kDt);
    EXPECT_EQ(alive(), (std::vector<bool>(6, true)));

    // Hidden and disabled while at x = 15, before their removal is due, so they must not be taken
    // when the limit passes them.
    p[4]->setActive(false);
    p[5]->getComponent<LaneRemoveAfterDistance>()->setEnabled(false);
    p[0]->setPosition({5, 0, 0});
    holder->setPosition({-10, 0, 0});
    cam->setPosition({22.5f, 10, 0});  // past piece 2 (12 < 12.5) but not yet the others (15)
    e.frame(kDt);
    EXPECT_EQ(alive(), (std::vector<bool>{false, false, false, true, true, true}));

    // The limit is now 20, behind which all remaining pieces lie at 15. Only piece 3 is both shown
    // and enabled, so it alone goes.
    cam->setPosition({30, 10, 0});
    e.frame(kDt);
    EXPECT_EQ(alive(), (std::vector<bool>{false, false, false, false, true, true}));
    // Neither piece moves again: being shown or enabled must by itself make the overdue removal
    // happen in the next frame.
    p[4]->setActive(true);
    p[5]->getComponent<LaneRemoveAfterDistance>()->setEnabled(true);
    e.frame(kDt);
    EXPECT_EQ(alive(), (std::vector<bool>(6, false)));
}

TEST_F(ArcadeTest, LockRotationKeepsTheWorldRotationWhateverTheParentDoes) {
    SceneObject* parent = nullptr;
    SceneObject* locked = nullptr;
    e.buildScene("Road1", [&](Engine& en) {
        parent = &en.createObject("Car");
        locked = &en.createObject("Shadow", parent);
        locked->setRotation(math::quatFromEuler({90, 0, 0}));
        locked->addComponent<LaneLockRotation>();
    });
    e.frame(kDt);
    const Quat start = locked->rotation();
    parent->setRotation(math::quatFromEuler({0, 90, 0}));
    e.frame(kDt);
    const Quat now = locked->rotation();
    // A quaternion and its negative describe the same rotation, hence the absolute value. If the
    // parent's 90 degree turn came through, the result would be about 0.71 instead of 1.
    EXPECT_NEAR(std::fabs(glm::dot(now, start)), 1.f, 1e-5);
}

TEST_F(ArcadeTest, RandomizeTransformDrawsAnglesScalesAndOneColourForAllRenderers) {
    SceneObject* tree = nullptr;
    SceneObject* leaves = nullptr;
    LaneRandomizeTransform* look = nullptr;
    // Both renderers share this one material, so a colour written straight into it would show up
    // in the last check on it.
    auto material = std::make_shared<Material>();
    e.buildScene("Road1", [&](Engine& en) {
        tree = &en.createObject("Tree");
        tree->addComponent<MeshRenderer>().materials = {material};
        leaves = &en.createObject("Leaves", tree);
        leaves->addComponent<MeshRenderer>().materials = {material};
        look = &tree->addComponent<LaneRandomizeTransform>();
        look->scaleRangeY = {5, 6};  // replaced by the x range
        look->colorList = {Color(1, 0, 0), Color(0, 1, 0)};
    });
    // The queue fixes the order of the draws: angles x, y and z, then scales x, y and z. The y
    // scale of 1.3 lies within no range of 5 to 6, which is how the replaced range shows.
    for (float f : {10.f, 20.f, 30.f, 1.0f, 1.3f, 1.1f}) rnd->pushFloat(f);
    // A single index is queued for two renderers; 1 selects green, the second colour, for both.
    rnd->pushInt(1);
    e.frame(kDt);
    const Vec3 angles = tree->localEulerAngles();
    EXPECT_NEAR(angles.x, 10, 1e-3);
    EXPECT_NEAR(angles.y, 20, 1e-3);
    EXPECT_NEAR(angles.z, 30, 1e-3);
    EXPECT_EQ(tree->localScale(), Vec3(1.0f, 1.3f, 1.1f)) << "one range, three draws";
    EXPECT_EQ(tree->getComponent<MeshRenderer>()->material()->color, Color(0, 1, 0));
    EXPECT_EQ(leaves->getComponent<MeshRenderer>()->material()->color, Color(0, 1, 0));
    EXPECT_EQ(material->color, Color::white()) << "the shared material is left alone";
    // An empty queue means that six floats were drawn, no fewer.
    EXPECT_EQ(rnd->pendingFloats(), 0u);
}

}  // namespace
}  // namespace arcade_test
