// LaneGameController: the arcade run. It activates the chosen car, builds the endless road
// ahead of it (turn pieces alternating the heading between 0 and 90, runs of straight pieces
// with one pick-up each and roadside details beside their inner pieces), turns the car on the
// turn button, keeps the score and speeds the game up (the engine's time scale) every
// levelUpEveryScore points. It also runs the life of a run: pause and resume, game over and
// victory with the best score and money saved, restart and leaving, and the advert requests.
//
// Contract:
// - The road is built lazily: precreateRoads sections at start, then at most one section per
//   frame while the car is within 20 units of the last piece.
// - At most one level-up per ChangeScore; reaching scoreToWin wins instead of levelling up.
// - The time scale is set only at level-ups, on resume and by Stop00, never at start, so a
//   run begins at whatever scale the previous scene left. Pause leaves it alone.
// - Random draws come from engine::random(): reals include both ends, whole numbers exclude
//   the upper one; the straight-run count rounds halves to even.
// - A stored car index outside playerObjects is logged and replaced by the configured one
//   when that is valid, else by 0. An empty weighted item list places no items; a detail
//   without a mesh renderer counts as 0 wide.
#pragma once

#include <string>
#include <vector>

#include "arcade/LaneTypes.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/types.h"

namespace LaneRun {

class LaneGameController : public engine::Component {
  public:
    using ObjectRef = engine::Ref<engine::SceneObject>;

    ObjectRef cameraObject;
    ObjectRef adsspanel;
    std::vector<ObjectRef> playerObjects;
    int currentPlayer = 0;
    engine::Vec3 playerPos{0, 0, 0};      // internal
    engine::Vec3 playerPrevPos{0, 0, 0};  // internal
    std::string turnButton = "Submit";
    ObjectRef groundObject;
    std::vector<ObjectRef> groundDetails;
    float detailsOffset = 4;
    ObjectRef nextRoadSection;
    float turnDirection = 0;                       // internal
    std::vector<float> turnDirections{0.f, 90.f};  // internal
    int turnDirectionIndex = 0;                    // internal
    float roadDirection = 0;                       // internal
    bool previousWasATurn = false;                 // internal
    int defaultRoadSize = 2;
    ObjectRef roadStraight;
    ObjectRef roadTurn;
    // Budgets of a scene (the shipped ones use 20 and 5): the sections built at start-up and
    // the pieces of one straight run, each piece a copy with an item and a detail.
    static constexpr int kMaxPrecreateRoads = 200;
    static constexpr float kMaxRoadSectionLength = 50;
    engine::Vec2 roadSectionLength{0, 5};
    int precreateRoads = 20;
    std::vector<Types::ItemDrop> itemDrops;
    std::vector<ObjectRef> itemDropList;  // internal
    float itemDropOffset = 0.5f;
    int score = 0;
    ObjectRef scoreText;
    std::string scoreTextSuffix = "$";
    int highScore = 0;  // internal
    int scoreToWin = 0;
    std::string moneyStoreKey = "Money";
    float gameSpeed = 1;
    int levelUpEveryScore = 500;
    int increaseCount = 0;  // internal
    float levelUpSpeedIncrease = 0.1f;
    std::vector<std::string> levelUpMessages;
    ObjectRef messageObject;
    ObjectRef gameCanvas;
    ObjectRef pauseCanvas;
    ObjectRef gameOverCanvas;
    ObjectRef victoryCanvas;
    bool isGameOver = false;  // internal
    std::string mainMenuLevelName = "MainMenu";
    engine::AudioClipPtr soundLevelUp;
    engine::AudioClipPtr soundGameOver;
    engine::AudioClipPtr soundVictory;
    std::string soundSourceTag = "GameController";
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";
    bool isPaused = false;  // internal
    ObjectRef pausebtn;
    int index = 0;  // internal: loop counter

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;

    // Road and score.
    void createSection(int sectionCount);
    void ChangeScore(int changeValue);
    void LevelUp();
    void LevelUpEffect();
    void SetPlayer(int playerNumber);
    void TurnPlayer();

    // Run flow.
    void Pause();
    void Unpause();
    void Stop00();
    engine::Routine GameOver(float delay);
    void Victory();
    void Restart();
    void MainMenu();
    engine::Routine AdsCall();
    engine::Routine DEaly0();
    engine::Routine DelayAds();

    // The car at currentPlayer, or null once it has been removed.
    engine::SceneObject* activeCar() const;

  private:
    void buildTurn();
    void buildStraightRun();
    void placeItem(const engine::SceneObject& piece, float sideOffset);
    void placeDetail(const engine::SceneObject& piece);
    void endRun(const ObjectRef& canvas, const engine::AudioClipPtr& sound);
    void showIfSet(const ObjectRef& object, bool shown);

    bool runEnded_ = false;  // the first end of the run paid the money and showed its interface
};

}  // namespace LaneRun
