// The ends of the intro cutscenes, the hand-over from walking to driving, the cutscene
// animation events, and the scripted props (station, drag zone, turning object).
#include "campaign_fixture.h"
#include "flow/AnimationsEvent.h"
#include "flow/MyThirdPerson.h"
#include "flow/movvver.h"
#include "flow/speedd.h"
#include "flow/stationDoor.h"
#include "platform/anim/animator.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_error.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"

using namespace engine;
using namespace flowtest;

namespace {

// Plays the ends of the intros by calling the controller's methods by name, and the props by
// calling their trigger hooks directly, then compares scene objects or a recorded timeline with
// what should follow. The campaign tests load a level and settle first, so the start-up and its
// banner request are over before the step under test. The two helpers build what the fixture
// lacks: colliders to pass to the hooks, and a receiver for the animation events. What they add
// belongs to the loaded scene, so it has to be made again after a reload.
class CutsceneTest : public CampaignTest {
  protected:
    // A collider with a tag, standing for whatever drives or walks into a volume.
    Collider& tagged(const std::string& name, const std::string& tag, bool body = true) {
        // The parent is Level0 whatever level is loaded, so a test finds the object as
        // "Level0/HandOver". That is enough here because the hooks are called by hand and need no
        // physics contact.
        SceneObject& o = e.createObject(name, &obj("Level0"));
        o.setTag(tag);
        if (body) o.addComponent<RigidBody>().useGravity = false;
        return o.addComponent<BoxCollider>();
    }
    // Puts the event receiver on CutScene0 and fills in the controller and the skip button. The
    // button starts hidden, so a later check that it is shown proves that an event did it.
    AnimationsEvent& cutsceneEvents() {
        auto& a = obj("CutScene0").addComponent<AnimationsEvent>();
        a.gamee = gm().ref<Gamemanager>();
        SceneObject& skip = e.createObject("SkipButton", &obj("CutScene0"));
        skip.setActive(false);
        a.L1Skip = skip.ref();
        return a;
    }
};

TEST_F(CutsceneTest, FirstIntroNaturalEndAndSkipReachTheSameWalkingStart) {
    struct Case {
        const char* op;
        Timeline sequence;
        bool driftHud;
        float music;
    };
    // Waits snap to frames: 0.8 s from the call is the frame at 52/64 s.
    const double at08 = 52.0 / 64, at10 = 65.0 / 64;
    // A wait ends on the first frame at or after its time: 0.8 s is 51.2 frames, so frame 52.
    // Fade2 goes off at frame 65 and not 64, which fits a further 0.2 s counted from frame 52, as
    // 12.8 frames round up to 13. The skip's 0.5 s and 1 s are whole frames, 32 and 64, and need
    // no rounding.
    const std::vector<Case> cases = {
        {"L1Cutscene",
         {{kDt, "Fade2 on"},
          {at08, "Walker on"},
          {at08, "Navigation on"},
          {at08, "DriftCanvas on"},
          {at08, "Car0 on"},
          {at08, "Choor0 on"},
          {at08, "CutScene0 off"},
          {at08, "Music on"},
          {at10, "Fade2 off"}},
         true,
         0.6f},
        {"L1Skip",
         {{kDt, "Fade on"},
          {0.5, "Walker on"},
          {0.5, "Navigation on"},
          {0.5, "Car0 on"},
          {0.5, "Choor0 on"},
          {0.5, "CutScene0 off"},
          {0.5, "Music on"},
          {1, "Fade off"}},
         false,
         0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // The second case must not inherit what the first left in the store, so the reset comes
        // before load(), which stores the mode and selections.
        startCase();
        load(0, 0);
        settle();
        obj("Music").setActive(false);  // as the intro leaves it in the scene
        // Level 0 starts with its music on, so it has to be off before watching begins for "Music
        // on" to count as a change. What the call itself switches is first seen in the next frame,
        // which is why the tables begin at kDt.
        watch({"Fade", "Fade2", "Walker", "Navigation", "DriftCanvas", "Car0", "Choor0",
               "CutScene0", "Music"});
        e.call(gm(), c.op);
        Timeline t = record(1.5);
        // Compares order as well as content. Entries with the same time stand in the order of the
        // watch list, so reordering that list means reordering the tables too.
        EXPECT_EQ(t, c.sequence);
        EXPECT_EQ(shown("DriftCanvas"), c.driftHud);
        EXPECT_FLOAT_EQ(musicVolume(), c.music);
        EXPECT_EQ(obj("Car0").position(), obj("Start0").position());
        // The walk comes first: the car stands at its start, but its controller stays off until
        // the hand-over.
        EXPECT_FALSE(obj("Car0").getComponent<VehicleController>()->enabled());
    }
}

// Level 2 has a walking part between its intro and the drive. The test ends the intro, then sends
// the walker into two colliders, of which just the one tagged "Finish" may start the drive.
TEST_F(CutsceneTest, WalkingIntoTheFinishHandsOverToDriving) {
    load(0, 2);
    settle();
    e.call(gm(), "L3Cutscene");
    EXPECT_TRUE(shown("Walker"));
    EXPECT_TRUE(shown("Arrow0"));
    EXPECT_TRUE(shown("Inst1"));
    EXPECT_TRUE(shown("FinishScene3"));
    EXPECT_EQ(obj("Car0").position(), obj("Start2").position());
    EXPECT_FALSE(obj("Car0").getComponent<VehicleController>()->enabled());

    auto& walker = obj("Walker").addComponent<MyThirdPerson>();
    walker.gameee = gm().ref<Gamemanager>();
    Collider& door = tagged("NotIt", "Untagged");
    Collider& handOver = tagged("HandOver", "Finish", false);
    // The wrong tag goes first, while the walker is still shown, so a hook that ignored tags would
    // be caught here.
    walker.onTriggerEnter(door);
    EXPECT_TRUE(shown("Walker"));
    // Emptied so that front() below is the line written by this trigger and not one from the
    // start-up.
    logs->clear();
    walker.onTriggerEnter(handOver);
    EXPECT_TRUE(logs->contains("1"));
    EXPECT_EQ(logs->lines().front().level, log::Level::Info);
    EXPECT_FALSE(shown("Level0/HandOver"));
    EXPECT_FALSE(shown("Walker"));
    EXPECT_TRUE(shown("ChaseRig"));
    EXPECT_TRUE(shown("Fade"));
    EXPECT_TRUE(obj("Car0").getComponent<VehicleController>()->enabled());
}

// Three intros in turn, each with its own load, so nothing shown by one can satisfy the checks of
// the next.
TEST_F(CutsceneTest, OtherIntroEnds) {
    load(0, 3, 4);
    settle();
    // Set after settle() so that the start-up runs at normal speed; the call below has to bring
    // the scale back to 1.
    e.setTimeScale(2);
    e.call(gm(), "L4Cutscene");
    EXPECT_FLOAT_EQ(e.timeScale(), 1);
    EXPECT_TRUE(shown("Music"));
    EXPECT_FLOAT_EQ(musicVolume(), 1);
    EXPECT_TRUE(shown("Arrow1"));
    EXPECT_TRUE(shown("FinishScene4"));
    EXPECT_FALSE(shown("L4Skip"));
    EXPECT_FALSE(shown("CutScene1"));
    EXPECT_EQ(obj("Car4").position(), obj("Start3").position());

    // Vehicle 0 is selected, yet the end of this intro enables Car5, the vehicle this level always
    // uses. Car0 must stay off.
    load(0, 1, 0);
    settle();
    e.call(gm(), "L2startAnim");
    EXPECT_FALSE(shown("StartCam0"));
    EXPECT_TRUE(shown("Hud"));
    EXPECT_FLOAT_EQ(musicVolume(), 1);
    EXPECT_TRUE(obj("ChaseRig/Pivot/Cam").getComponent<Camera>()->enabled());
    EXPECT_TRUE(obj("Car5").getComponent<VehicleController>()->enabled());
    EXPECT_FALSE(obj("Car0").getComponent<VehicleController>()->enabled());

    // The first argument 1 means mode 2. Its intro ends in a countdown, so the car and chase
    // camera are ready while the HUD is still hidden.
    load(1, 0, 1);
    settle();
    e.call(gm(), "M2L1Cutscene");
    EXPECT_TRUE(obj("Car1").getComponent<VehicleController>()->enabled());
    EXPECT_TRUE(shown("ChaseRig"));
    EXPECT_FALSE(shown("M2Cam0"));
    EXPECT_TRUE(shown("Counting"));
    EXPECT_FALSE(shown("Hud"));
}

TEST_F(CutsceneTest, AnimationEventsAndTheTimeScaleThatOutlivesARestart) {
    load(0, 0);
    settle();
    AnimationsEvent& ev = cutsceneEvents();
    struct Step {
        const char* event;
        float scale;
    };
    for (auto [event, scale] :
         std::vector<Step>{{"SkipL1", 2}, {"FastSpeed", 1.6f}, {"NormalSpeed", 1}}) {
        // Sent by name to the object, the way an animation event arrives, so the method names are
        // part of what is tested.
        e.sendMessage(ev.object(), event);
        EXPECT_FLOAT_EQ(e.timeScale(), scale) << event;
    }
    e.setTimeScale(2);
    e.call(gm(), "L1Cutscene");
    EXPECT_FLOAT_EQ(e.timeScale(), 1);

    e.sendMessage(ev.object(), "L1SkipBtn");
    EXPECT_TRUE(shown("CutScene0/SkipButton"));
    e.sendMessage(ev.object(), "FinishGame");
    EXPECT_TRUE(shown("Panel0"));

    // Leaves the scale at 2 on purpose just before the reload. The scale belongs to the engine and
    // not to the scene, so the rebuilt level still runs at 2 until something resets it.
    e.sendMessage(ev.object(), "SkipL1");
    e.call(gm(), "Restart");
    frame();
    frame();
    EXPECT_EQ(builds, 2);
    EXPECT_FLOAT_EQ(e.timeScale(), 2);

    // The reload built a new CutScene0 without the receiver, so the old reference must not be used
    // any more and the helper runs again.
    AnimationsEvent& again = cutsceneEvents();
    e.sendMessage(again.object(), "Leve101");
    EXPECT_FLOAT_EQ(e.timeScale(), 1);
    EXPECT_FALSE(shown("CutScene0/SkipButton"));
    EXPECT_TRUE(shown("Fade2"));  // the natural end of the intro has begun
}

TEST_F(CutsceneTest, StationStopsFourPrisonersAndPlaysItsScene) {
    load(0, 2);
    settle();
    // The door is the station's first child, made before the prisoners, and no field of the
    // component is set to it. Its animator starts disabled so that opening can be seen.
    SceneObject& station = e.createObject("Station", &obj("Level2"));
    SceneObject& door = e.createObject("Door", &station);
    auto& doorAnim = door.addComponent<Animator>();
    doorAnim.setEnabled(false);
    auto& sd = station.addComponent<stationDoor>();
    for (int i = 0; i < 7; ++i) {
        SceneObject& p = e.createObject("Prisoner" + std::to_string(i), &station);
        // The prisoners differ by index: 0 to 2 have a mover and an animator, 3 has a mover alone,
        // and 4 to 6 have neither. The speed starts at 1.5 so that the stop to 0 is visible.
        if (i < 4) p.addComponent<WaypointMover>().movementSpeed = 1.5f;
        if (i < 3) p.addComponent<Animator>().addParameter("walk");
        sd.prisoners.push_back(p.ref());
    }
    // Prisoner 5 begins hidden because the scene swaps it in for prisoner 4 after one second.
    sd.prisoners[5]->setActive(false);
    sd.completePanel = obj("Panel0").ref();
    sd.inst = obj("Inst1").ref();
    frame();

    watch({"Level2/Station/Prisoner4", "Level2/Station/Prisoner5", "Level2/Station/Prisoner6",
           "Inst1", "Panel0"});
    // The tag picks the reaction: "Finish" stops the prisoners and starts the timed scene, while
    // "stationdoor" further down opens the door.
    sd.onTriggerEnter(tagged("Runner", "Finish"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sd.prisoners[i]->getComponent<WaypointMover>()->movementSpeed, 0) << i;
    EXPECT_TRUE(sd.prisoners[0]->getComponent<Animator>()->getBool("walk"));
    EXPECT_TRUE(sd.prisoners[1]->getComponent<Animator>()->getBool("walk"));
    EXPECT_FALSE(sd.prisoners[2]->getComponent<Animator>()->enabled());
    EXPECT_EQ(record(12), (Timeline{{kDt, "Level2/Station/Prisoner6 off"},
                                    {1, "Level2/Station/Prisoner4 off"},
                                    {1, "Level2/Station/Prisoner5 on"},
                                    {1, "Inst1 on"},
                                    {11, "Panel0 on"}}));

    sd.onTriggerEnter(tagged("Opener", "stationdoor"));
    EXPECT_TRUE(doorAnim.enabled());
}

TEST_F(CutsceneTest, StationWithTooFewPrisonersLogsTheFieldAndStartsNothing) {
    load(0, 2);
    settle();
    SceneObject& station = e.createObject("Station", &obj("Level2"));
    auto& sd = station.addComponent<stationDoor>();
    for (int i = 0; i < 3; ++i)
        sd.prisoners.push_back(e.createObject("P" + std::to_string(i), &station).ref());
    // Movers are added so that the short list, and not a missing component, is what fails.
    for (auto& p : sd.prisoners) p->addComponent<WaypointMover>();
    frame();
    // Counted after the start-up frame and before the trigger. An equal count at the end shows
    // that the error came before any routine was started.
    const size_t routines = e.pendingRoutineCount();
    Collider& runner = tagged("Runner", "Finish");
    try {
        sd.onTriggerEnter(runner);
        ADD_FAILURE() << "expected a scene error";
    } catch (const SceneError& err) {
        EXPECT_NE(std::string(err.what()).find("'prisoners' has no entry 3"), std::string::npos);
    }
    EXPECT_EQ(e.pendingRoutineCount(), routines);
}

TEST_F(CutsceneTest, DragZoneAndBarrier) {
    load(0, 2);
    settle();
    SceneObject& zone = e.createObject("Zone", &obj("Level2"));
    auto& sp = zone.addComponent<speedd>();
    sp.barreier = {e.createObject("BarrierUp", &zone).ref(),
                   e.createObject("BarrierDown", &zone).ref()};
    sp.barreier[1]->setActive(false);

    Collider& car = tagged("Traffic", "Car");
    auto& body = *car.object().getComponent<RigidBody>();
    // Entering sets the drag to 1 and leaving sets it to 0, so the starting value of 3 is not
    // restored.
    body.drag = 3;
    sp.onTriggerEnter(car);
    EXPECT_FLOAT_EQ(body.drag, 1);
    sp.onTriggerExit(car);
    EXPECT_FLOAT_EQ(body.drag, 0);

    Collider& player = tagged("Player", "Car0");
    sp.onTriggerEnter(player);
    EXPECT_FALSE(sp.barreier[0]->activeSelf());
    EXPECT_TRUE(sp.barreier[1]->activeSelf());
    sp.onTriggerExit(player);  // only "Car" bodies react on leaving
    EXPECT_FLOAT_EQ(player.object().getComponent<RigidBody>()->drag, 0);
}

TEST_F(CutsceneTest, TurningObjectTurnsPerFrame) {
    // The turn is a fixed 0.7 degrees per frame, whatever the frame time: 60 frames give 42
    // degrees and 30 frames give 21 over the same second.
    for (auto [fps, degrees] : std::vector<std::pair<int, float>>{{60, 42}, {30, 21}}) {
        SCOPED_TRACE(fps);
        // Rebuilding the scene for each rate starts the spinner from zero again.
        e.buildScene("Props",
                     [](Engine& en) { en.createObject("Spinner").addComponent<movvver>(); });
        e.frame(1.0 / fps);  // start-up frame turns too
        e.runFrames(fps - 1, 1.0 / fps);
        Vec3 fwd = e.find("Spinner")->forward();
        // The heading around the vertical axis, measured from +z. Both expected angles are below
        // 180 degrees, so atan2 does not wrap.
        EXPECT_NEAR(std::atan2(fwd.x, fwd.z) * math::kRad2Deg, degrees, 1e-3);
    }
}

}  // namespace
