// Finish volumes, checkpoints and rewards: what is paid and stored at the moment of entry,
// and the finish sequences that follow, as timed tables.
#include <limits>

#include "campaign_fixture.h"
#include "flow/MainPlayer.h"
#include "frontend/LevelSelection.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/packages/chase_camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

using namespace engine;
using namespace flowtest;

namespace {

// Sends a vehicle into tagged volumes and checks two stages: what is paid, stored and frozen at
// once on entry, and what the routines started by that entry do seconds later. Most tests call the
// vehicle's trigger hook directly through enter(), which keeps the times exact; one lets physics
// find the contact. The tag chooses the kind of finish and the stored selection chooses the
// level's sequence. Cars, camera rig and HUD are switched on by hand where the level start leaves
// them hidden.
class FinishTest : public CampaignTest {
  protected:
    // A trigger volume as the level designer places them: its own body and a sound.
    Collider& volume(const std::string& name, const std::string& tag,
                     const std::string& level = "Level0") {
        // The default parent is Level0 even when another level is loaded. A direct call to the
        // hook does not mind, but a test that relies on physics has to name the level on show.
        SceneObject& v = e.createObject(name, &obj(level));
        v.setTag(tag);
        auto& body = v.addComponent<RigidBody>();
        body.useGravity = false;
        // Needed because a "Finish" entry switches off the volume's own sound.
        v.addComponent<AudioSource>();
        auto& box = v.addComponent<BoxCollider>();
        box.isTrigger = true;
        return box;
    }
    // The car drives into the volume (the engine calls the trigger hook in a physics step).
    // Called between frames, so routines it starts fall due on whole seconds after watch().
    void enter(const std::string& car, Collider& c) {
        obj(car).getComponent<MainPlayer>()->onTriggerEnter(c);
    }
    RigidBody& body(const std::string& name) { return *obj(name).getComponent<RigidBody>(); }
};

TEST_F(FinishTest, FirstLevelPaysOnEntryAndTheBonusAtTheEndOfItsSequence) {
    // A balance other than zero shows that rewards are added to it: 40 + 500 = 540 on entry, then
    // 540 + 1000 = 1540 at five seconds.
    PrefsStore::SetInt("TotalCash", 40);
    load(0, 0);
    settle();
    // Level 0 waits for its intro, so these objects are still hidden. They are shown before
    // watch() so that the rig going off is a change and their going on is not.
    obj("Car0").setActive(true);
    obj("ChaseRig").setActive(true);
    obj("Hud").setActive(true);
    Collider& finish = volume("Finish", "Finish");
    watch({"Fade0", "ChaseRig", "FinishScene0", "Panel0"}, {"TotalCash", "Level0"},
          {"TotalCoinsText", "CoinsText"});
    enter("Car0", finish);
    // Read before any frame has run, which proves that the reward does not wait for the sequence.
    // The timeline sees the same writes one frame later, at kDt.
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 540);
    EXPECT_EQ(PrefsStore::GetInt("Level0"), 1);
    EXPECT_FLOAT_EQ(body("Car0").drag, 8);
    EXPECT_FLOAT_EQ(finish.object().getComponent<RigidBody>()->drag, 20);
    EXPECT_FALSE(shown("Hud"));

    Timeline t = record(6);
    Timeline expected = {
        {kDt, "TotalCash=540"}, {kDt, "Level0=1"},        {3, "Fade0 on"},
        {5, "Fade0 off"},       {5, "ChaseRig off"},      {5, "FinishScene0 on"},
        {5, "TotalCash=1540"},  {5, "TotalCoinsText=''"}, {5, "CoinsText='1000$'"},
    };
    EXPECT_EQ(t, expected);
    EXPECT_FALSE(shown("Panel0"));  // the finish scene's animation brings the panel
}

TEST_F(FinishTest, RewardsStopAtTheLargestCoinCountInsteadOfWrapping) {
    const int top = std::numeric_limits<int>::max();
    // Only 100 below the limit, so the 500 on entry would already overflow an int. The bonus of
    // 1000 then has to leave the full balance as it is.
    PrefsStore::SetInt("TotalCash", top - 100);
    load(0, 0);
    settle();
    obj("Car0").setActive(true);
    enter("Car0", volume("Finish", "Finish"));
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), top);  // the reward on entry
    run(6);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), top);  // and the bonus at the end of the sequence
}

// The one test here in which the engine finds the contact. The car's front is at z = 2 and the
// volume's near face at z = 9.5, so at 10 units per second they meet after about 0.75 s: after the
// check at 0.5 s and before the one at 1.5 s.
TEST_F(FinishTest, DrivingIntoTheVolumeThroughPhysicsPaysOnce) {
    load(0, 2);
    settle();
    SceneObject& car = obj("Car0");
    car.setActive(true);
    car.setPosition({0, 0, 0});
    obj("Car0/Body").addComponent<BoxCollider>().size = {2, 1, 4};
    Collider& v = volume("Finish", "Finish", "Level2");  // in the level on show
    v.object().setPosition({0, 0, 10});
    static_cast<BoxCollider&>(v).size = {6, 3, 1};
    body("Car0").setVelocity({0, 0, 10});
    run(0.5);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 0);
    run(1);
    // Exactly 500, so staying in contact over many physics steps did not pay again.
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 500);
    EXPECT_EQ(PrefsStore::GetInt("Level2"), 1);
    EXPECT_FLOAT_EQ(body("Car0").drag, 8);
}

TEST_F(FinishTest, LeavingBeforeTheEndOfTheFirstLevelSequenceForfeitsTheBonus) {
    load(0, 0);
    settle();
    obj("Car0").setActive(true);
    enter("Car0", volume("Finish", "Finish"));
    // One second short of the bonus at five seconds. The three seconds after the restart carry the
    // clock past that point, so a routine that outlived the scene would show up as 1500.
    run(4);
    e.call(gm(), "Restart");
    run(3);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 500);
    EXPECT_EQ(builds, 2);
}

TEST_F(FinishTest, OtherFinishVolumesStartTheirLevelsSequences) {
    struct Case {
        int level;
        const char* tag;
        Timeline sequence;  // after entry, with the watched objects
    };
    const std::vector<Case> cases = {
        {2, "Finish", {{2, "Fade0 on"}, {4, "Panel0 on"}}},
        {3, "Finish", {{2, "Fade0 on"}, {4, "Panel0 on"}}},
        {1,
         "FinishL2",
         {{2, "Fade0 on"},
          {4, "Fade0 off"},
          {4, "ChaseRig off"},
          {4, "MoveBtn0 on"},
          {4, "FinishScene1 on"}}},
        {4,
         "FinishL2",
         {{2, "Fade0 on"},
          {4, "Fade0 off"},
          {4, "ChaseRig off"},
          {4, "FinishScene5 on"},
          {10, "Panel0 on"}}},
        // A FinishL2 volume elsewhere only pays and marks the level.
        {2, "FinishL2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.tag);
        startCase();
        load(0, c.level);
        settle();
        obj("Car0").setActive(true);
        obj("ChaseRig").setActive(true);
        Collider& v = volume("Volume", c.tag);
        const std::string levelKey = "Level" + std::to_string(c.level);
        // One list serves every case, so an object that should stay untouched is checked by its
        // absence from the table.
        watch({"Fade0", "ChaseRig", "MoveBtn0", "FinishScene1", "FinishScene5", "Panel0"});
        enter("Car0", v);
        EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 500);
        EXPECT_EQ(PrefsStore::GetInt(levelKey), 1);
        EXPECT_FLOAT_EQ(body("Car0").drag, 8);
        if (std::string(c.tag) == "Finish") {
            // The volume's body freezes, its sound stops, the vehicle shows its child 0.
            EXPECT_TRUE(v.object().getComponent<RigidBody>()->isKinematic);
            EXPECT_FALSE(v.object().getComponent<AudioSource>()->enabled());
            EXPECT_TRUE(shown("Car0/Finished"));
        }
        // Eleven seconds reach past the latest entry, the panel at ten seconds on level 4.
        EXPECT_EQ(record(11), c.sequence);
        if (c.level == 1) {
            EXPECT_FLOAT_EQ(musicVolume(), 0.2f);
        }
        // A size of 2 picks out the two "Finish" cases, levels 2 and 3. The pay-only case has an
        // empty table and gets no volume check.
        if (c.level == 4 || c.sequence.size() == 2) {
            EXPECT_FLOAT_EQ(musicVolume(), 0.1f);
        }
    }
}

TEST_F(FinishTest, EnteringAFinishTwicePaysTwiceAndRunsTwoSequences) {
    load(0, 2);
    settle();
    obj("Car0").setActive(true);
    Collider& v = volume("Finish", "Finish");
    watch({"Panel0"}, {"TotalCash"});
    enter("Car0", v);
    run(1);
    // Cleared so that the second entry has to write the mark again.
    PrefsStore::SetInt("Level2", 0);
    enter("Car0", v);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 1000);
    EXPECT_EQ(PrefsStore::GetInt("Level2"), 1);
    // The first sequence has its first step at two seconds and is still waiting at one second, so
    // both are pending.
    EXPECT_EQ(gm().engine().pendingRoutineCount(), 2u);
}

// The entry marks Level0 and runs level 0's sequence, with FinishScene0 at five seconds, although
// mode 2 level 2 is being played.
TEST_F(FinishTest, AFinishVolumeUsesTheModeOneSelectionWhateverTheMode) {
    LevelSelection::LevelNo = 0;
    load(1, 2);  // mode 2, but the mode-1 selection still holds 0
    settle();
    watch({"FinishScene0"}, {"Level0"});
    enter("Car0", volume("Finish", "Finish"));
    Timeline t = record(6);
    EXPECT_EQ(t.front(), (Event{kDt, "Level0=1"}));
    EXPECT_EQ(t.back(), (Event{5, "FinishScene0 on"}));
}

TEST_F(FinishTest, CheckpointsPayNothingAndDisappearWithASound) {
    load(1, 1);
    settle();
    Collider& a = volume("CheckA", "CheckPoint");
    Collider& b = volume("CheckB", "CheckPoint");
    enter("Car0", a);
    enter("Car0", b);
    // Removal is checked after a full frame, by which time both volumes must be gone from the
    // scene and not merely hidden.
    frame();
    EXPECT_EQ(e.findPath("World/Level0/CheckA"), nullptr);
    EXPECT_EQ(e.findPath("World/Level0/CheckB"), nullptr);
    // Asks for the key itself, since a stored 0 would also read as no pay.
    EXPECT_FALSE(PrefsStore::HasKey("TotalCash"));
    int plays = 0;
    // Counts plays from the scene's Checkpoint object; the volumes' own sources have other paths
    // and do not count.
    for (const auto& ev : e.service<AudioSystem>().events())
        if (ev.kind == AudioEventKind::Play && ev.objectPath == "World/Checkpoint") ++plays;
    EXPECT_EQ(plays, 2);
}

TEST_F(FinishTest, ModeTwoFinishFreezesTheCarAndGlidesItOntoTheFinishSpot) {
    load(1, 1);
    settle();
    obj("Hud").setActive(true);
    auto& cam = *obj("ChaseRig").getComponent<ChaseCamera>();
    // Given a target first, so that the empty target after entry is a real change.
    cam.target = obj("Car0").ref();
    obj("FinishPosM2_1").setPosition({10, 0, 50});
    Collider& v = volume("FinishM2", "FinishM2");
    // The second store key is the prefix "LevelM2" followed by the level number 1, which keeps
    // mode-2 marks apart from keys such as "Level1".
    watch({"Fade1", "Panel0", "Hud", "Level0/FinishM2"}, {"TotalCash", "LevelM21"});
    enter("Car0", v);
    EXPECT_FALSE(cam.target);
    EXPECT_FALSE(cam.enabled());
    // A kinematic body is no longer moved by forces, so the approach to the finish spot comes from
    // the glide.
    EXPECT_TRUE(body("Car0").isKinematic);

    Timeline t = record(4);
    Timeline expected = {
        {kDt, "Fade1 on"},      {kDt, "Hud off"},    {kDt, "Level0/FinishM2 off"},
        {kDt, "TotalCash=500"}, {kDt, "LevelM21=1"}, {3, "Panel0 on"},
    };
    EXPECT_EQ(t, expected);
    EXPECT_FLOAT_EQ(musicVolume(), 0.1f);
    // The glide closes in on the target and never quite stops.
    const Vec3 gap = obj("FinishPosM2_1").position() - obj("Car0").position();
    // After four seconds the car must be near the spot but not on it, so a jump straight to the
    // target would fail the second check.
    EXPECT_LT(glm::length(gap), 2.f);
    EXPECT_GT(glm::length(gap), 0.f);
}

}  // namespace
