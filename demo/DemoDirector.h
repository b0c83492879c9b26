// DemoDirector: plays the whole game by itself, scene after scene, as a player would.
//
// A service of the engine (engine.service<DemoDirector>()), idle until start(). After every
// frame it looks at the active scene and, at a player's pace (`Plan::pace` seconds of real
// time after a scene shows and between taps), taps what a player would tap: the primary
// pointer goes down on the button's centre for one frame and comes up in the next. A
// button that something covers for longer than `Plan::coveredFor` is clicked directly, with
// a warning naming it. The stages of a playthrough, in order:
// - Story: in the garage, close any purchase message, page to the plan's vehicle (by default
//   the dearest one the coins buy or already own), buy it if it is not owned, press the
//   story mode and the way to the main menu; there open the story level screen and pick its
//   first unfinished level. In the campaign scene the scene's DemoDriver plays (the director
//   switches demo mode on for the run): intros, the walk, the drive, "next". "Loading 1"
//   after a story level ends the stage.
// - Checkpoints: the same through the checkpoint mode and its level screen.
// - Arcade: the garage's arcade button; in the arcade menu skip the intro and tap to start;
//   on the road tap at `Plan::arcadeTurns` corners (ArcadeTapper), then let the car crash;
//   after the game over, back to the arcade menu and on to the garage.
// - Drive: the garage's TEST DRIVE; in the test drive a lap of the plaza (DriveLapper) with
//   the box shifting up and down and a scored drift, then the pause panel's way out to the
//   menu ("Mainmanu"), where the demo ends.
// Boot and "Loading 1" are waited out. `Plan::lastStage` (Story, Checkpoints, Arcade or Drive) ends
// the demo when that stage is over. Buttons are found by what they are wired to (the
// garage's operations, the level screens' choices, the arcade's scene loader, the clip that
// shows a level screen), not by their names.
//
// It changes nothing in the game but through taps (and in the campaign the DemoDriver's
// axes); it reads the game's state only to choose its next tap and to report. Everything it
// sees is recorded as a DemoEvent, in order, and handed to `onEvent` as it happens:
//   scene {scene}             a scene became active
//   purchase {vehicle, price, coins}
//   mode {mode}               the garage's mode button (1 story, 2 checkpoints)
//   level-start {mode, level, vehicle, coins}
//   level-finish {mode, level, reward, coins, key, saved}   the way on shows; key names the
//                              level's finished key in the store, saved is its value
//   arcade-start {car, money}
//   game-over {score, best, money, turns}
//   drive-start {best}          the test drive's car is in the player's hands
//   drive-end {laps, shiftedUp, shiftedDown, drifted, bestSaved}   the lap is over; each
//                              flag is 1 when it happened (drifted: a drift was banked;
//                              bestSaved: the stored best is the banked total)
//   done                       the plan is played through
//   stuck {scene, seconds, ...} a scene outlasted its limit (in the campaign with the
//                               driver's activity and the vehicle's position): the demo stops
// Levels are 0-based indices, as the game's keys ("Level0") count them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/ArcadeTapper.h"
#include "demo/DriveLapper.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

class FreeDrive;
class Gamemanager;
class Garage;
namespace LaneRun {
class LaneGameController;
class LaneSkipIntro;
}  // namespace LaneRun

struct DemoEvent {
    struct Field {
        std::string name;
        std::string text;  // for text fields
        double number = 0;
        bool isText = false;
    };

    uint64_t frame = 0;
    double time = 0;  // scaled game time
    double realTime = 0;
    std::string kind;
    std::vector<Field> fields;  // in the order they were written

    const Field* field(std::string_view name) const;
    double number(std::string_view name, double fallback = -1) const;
    std::string text(std::string_view name) const;
    DemoEvent& with(std::string name, double value);
    DemoEvent& with(std::string name, std::string value);
};

class DemoDirector : public engine::System {
  public:
    enum class Stage { Story, Checkpoints, Arcade, Drive, Leaving, Finished };

    struct Plan {
        int vehicle = -1;     // garage index to play with; -1: the dearest affordable or owned
        int arcadeTurns = 6;  // corners taken before the car is left to crash
        Stage lastStage = Stage::Drive;  // the demo ends when this stage is over
        double pace = 0.5;               // s of real time before each tap
        double coveredFor = 3;           // s a wanted button may stay covered before a direct click
        double levelLimit = 300;         // s of game time a campaign level may take
        double sceneLimit = 120;         // s of real time any other scene may take
        // Headless play has no window to turn: the director gives the input the screen size
        // of the device's orientation, as a player turns the phone.
        bool followOrientation = false;
    };

    explicit DemoDirector(engine::Engine& engine);
    ~DemoDirector() override;

    // Starts (or restarts) the demo from whatever scene is active. Switches the campaign's
    // demo mode on until stop().
    void start(const Plan& plan);
    void start() { start(Plan{}); }
    void stop();

    bool running() const { return running_; }
    bool finished() const { return finished_; }  // played through the plan
    bool stuck() const { return stuck_; }
    Stage stage() const { return stage_; }
    const Plan& plan() const { return plan_; }
    const std::vector<DemoEvent>& events() const { return events_; }
    std::function<void(const DemoEvent&)> onEvent;

    void frameEnd(engine::Engine& engine) override;

  private:
    enum class Role { Wait, Garage, Menu, Campaign, ArcadeMenu, Road, Drive };
    // What the director saw and did in the scene shown now.
    struct Visit {
        Role role = Role::Wait;
        double since = 0;      // real time it became active
        double sinceGame = 0;  // game time it became active
        bool modePressed = false;
        bool leaving = false;  // the way out was tapped
        int buying = -1;       // vehicle whose purchase was tapped, until it shows as owned
        int coinsBeforeBuying = 0;
        int mode = 1, level = 0, coinsAtStart = 0;  // the campaign level played
        bool finishSeen = false;
        bool started = false;  // the arcade run: its start was seen
        bool gameOverSeen = false;
        double gameOverAt = 0;
        engine::Ref<engine::SceneObject> covered;  // the wanted button while it is covered
        double coveredSince = 0;
    };

    // The scene's first T on an active object, as Engine::findComponent gives it, looked up
    // again only once the scene's structure has changed: structureVersion moves with every
    // change a find could see (copies, removals, show and hide, a scene switch) before the
    // engine frees anything, so the kept pointer is only read while it is the find's answer.
    template <class T>
    class Kept {
      public:
        T* get(const engine::Engine& e) {
            if (!valid_ || version_ != e.structureVersion()) {
                found_ = e.findComponent<T>();
                version_ = e.structureVersion();
                valid_ = true;
            }
            return found_;
        }

      private:
        T* found_ = nullptr;
        uint64_t version_ = 0;
        bool valid_ = false;
    };

    void sceneArrived();
    void garage();
    void mainMenu();
    void campaign();
    void arcadeMenu();
    void arcadeRoad();
    void testDrive();
    void checkLimit();
    void finish();

    // Taps the button on `object` (or clicks it when covered for too long); false while it is
    // covered and the wait goes on.
    bool tap(engine::SceneObject& object);
    bool tapAt(engine::Vec2 point);
    bool paced() const;
    DemoEvent& record(std::string kind);
    void emit();

    engine::Engine& engine_;
    Plan plan_;
    bool running_ = false;
    bool finished_ = false;
    bool stuck_ = false;
    bool demoModeWas_ = false;
    Stage stage_ = Stage::Story;
    int vehicle_ = -1;       // the garage index chosen at the first garage visit
    int lastLevelMode_ = 0;  // mode of the campaign level played last (1 or 2)
    uint64_t seenLoads_ = 0;
    std::string scene_;
    Visit visit_;
    bool releasePending_ = false;
    double lastTap_ = -1e9;
    ArcadeTapper tapper_;
    DriveLapper lapper_;
    Kept<Garage> garage_;
    Kept<Gamemanager> gamemanager_;
    Kept<LaneRun::LaneSkipIntro> arcadeIntro_;
    Kept<LaneRun::LaneGameController> arcadeGame_;
    Kept<FreeDrive> freeDrive_;
    std::vector<DemoEvent> events_;
    size_t emitted_ = 0;
    std::string line_;  // the log line being written, kept for its room
};
