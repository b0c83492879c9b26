/*
 * Drives one arcade run from frame steps and from calls such as ChangeScore and GameOver. onStart
 * prepares the drop list and the car before it builds the first road. onFrame reads the buttons
 * according to the run's state and keeps the ground under the camera, while onLateFrame extends
 * the road and moves the camera over the car. nextRoadSection, roadDirection and previousWasATurn
 * carry the end of the road from one section to the next. Points lead through ChangeScore to
 * LevelUp or Victory, and both GameOver and Victory finish in endRun, which takes effect once.
 */
#include "arcade/LaneGameController.h"

#include <cmath>
#include <limits>

#include "arcade/LaneHelpers.h"
#include "arcade/LanePlayer.h"
#include "common/progress_keys.h"
#include "platform/anim/animation_player.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/scene_error.h"
#include "platform/input/input.h"
#include "platform/input/vibration.h"
#include "platform/packages/ad_service.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/menu_navigation.h"
#include "platform/ui/text_label.h"

namespace LaneRun {

using engine::SceneObject;
using engine::Vec3;

namespace {

// Scores come from messages whose arguments may be anything up to the 32-bit limits.
using engine::math::saturatingAdd;
using engine::math::saturatingSub;

// How close the car may come to the last piece before another section is built.
constexpr float kBuildAheadDistance = 20;

}  // namespace

// --- Creation and start-up -------------------------------------------------------------------

void LaneGameController::onCreate() {
    // The pause button stays hidden until AdsCall shows it, after waits of 0.5 and 3 seconds.
    engine::need(pausebtn, "pausebtn").setActive(false);
    showIfSet(pauseCanvas, true);
    AdService::HideAllBanners();
    startRoutine("AdsCall");
}

void LaneGameController::onStart() {
    // Adding 0 leaves the score as it is but writes the label, so it shows the suffix before the
    // first points arrive.
    ChangeScore(0);
    showIfSet(gameOverCanvas, false);
    showIfSet(victoryCanvas, false);
    showIfSet(pauseCanvas, false);

    highScore = engine::PrefsStore::GetInt(keys::highScoreKey(engine().sceneName()), 0);

    itemDropList.clear();
    for (index = 0; index < static_cast<int>(itemDrops.size()); ++index) {
        const Types::ItemDrop& drop = itemDrops[static_cast<size_t>(index)];
        // The list holds one entry per point of dropChance: chances of 3 and 1 give four entries,
        // so placeItem picks the first item three times in four on average. A chance of 0 or less
        // adds none.
        for (int k = 0; k < drop.dropChance; ++k) itemDropList.push_back(drop.droppedObject);
    }

    const int stored = engine::PrefsStore::GetInt(keys::CurrentPlayer, currentPlayer);
    const int cars = static_cast<int>(playerObjects.size());
    if (stored >= 0 && stored < cars) {
        currentPlayer = stored;
    } else if (cars > 0) {
        const int fallback = (currentPlayer >= 0 && currentPlayer < cars) ? currentPlayer : 0;
        engine::log::error("LaneGameController on '" + object().path() + "': stored car index " +
                           std::to_string(stored) + " is outside playerObjects (it has " +
                           std::to_string(cars) + "); using car " + std::to_string(fallback));
        currentPlayer = fallback;
    }
    SceneObject& car = engine::need(playerObjects, currentPlayer, "playerObjects");
    SetPlayer(currentPlayer);

    playerPos = playerPrevPos = car.position();
    if (!cameraObject)
        if (SceneObject* cam = engine().findWithTag("MainCamera")) cameraObject = cam->ref();

    // Must come after itemDropList is filled, because placeItem draws from it while the pieces are
    // laid.
    createSection(precreateRoads);
    LevelUpEffect();
}

// --- Road ------------------------------------------------------------------------------------

void LaneGameController::createSection(int sectionCount) {
    for (int n = 0; n < sectionCount; ++n) {
        // Turns and straight runs alternate through previousWasATurn, so 20 sections are ten of
        // each when both templates are set. Without roadTurn every section is a straight run;
        // without roadStraight nothing more is built after a turn.
        if (!previousWasATurn && roadTurn)
            buildTurn();
        else if (roadStraight)
            buildStraightRun();
    }
}

void LaneGameController::buildTurn() {
    const SceneObject& last = engine::need(nextRoadSection, "nextRoadSection");
    const SceneObject& tpl = *roadTurn;
    const float size = static_cast<float>(defaultRoadSize);
    SceneObject* piece;
    // The turn piece is laid along the old heading, and roadDirection then holds the new one for
    // the run that follows. With a road size of 2, heading 90 and the last piece at (4, 0, 6), the
    // turn goes to (6, 0, 6) and the next straight piece to (6, 0, 8).
    if (roadDirection == 90) {
        roadDirection = 0;
        piece = &engine().instantiate(tpl, last.position() + Vec3(size, 0, 0), tpl.rotation());
        detail::setWorldYaw(*piece, 180);
    } else {
        roadDirection = 90;
        piece = &engine().instantiate(tpl, last.position() + Vec3(0, 0, size), tpl.rotation());
    }
    nextRoadSection = piece->ref();
    previousWasATurn = true;
}

void LaneGameController::buildStraightRun() {
    engine::need(nextRoadSection, "nextRoadSection");
    auto& rnd = engine::random();
    // The count can be 0: with a range of 0 to 5, a draw of 0.4 lays no piece. previousWasATurn is
    // still cleared below, so the next section is a turn again.
    const int count = engine::math::roundToInt(rnd.range(roadSectionLength.x, roadSectionLength.y));
    // Drawn once per run, so all items of the run share the same sideways offset.
    const float sideOffset = rnd.range(-itemDropOffset, itemDropOffset);
    const SceneObject& tpl = *roadStraight;
    const float size = static_cast<float>(defaultRoadSize);
    for (int i = 0; i < count; ++i) {
        // Looked up again on each pass, because the previous pass moved nextRoadSection to the
        // piece it laid.
        const SceneObject& last = engine::need(nextRoadSection, "nextRoadSection");
        SceneObject* piece;
        if (roadDirection == 0) {
            piece = &engine().instantiate(tpl, last.position() + Vec3(0, 0, size), tpl.rotation());
        } else {
            piece = &engine().instantiate(tpl, last.position() + Vec3(size, 0, 0), tpl.rotation());
            detail::setWorldYaw(*piece, 90);
        }
        nextRoadSection = piece->ref();
        placeItem(*piece, sideOffset);
        // Skips both ends of the run: of 5 pieces, those at 1, 2 and 3 get a detail, and a run of
        // 1 or 2 gets none.
        if (i > 0 && i < count - 1) placeDetail(*piece);
    }
    previousWasATurn = false;
}

void LaneGameController::placeItem(const SceneObject& piece, float sideOffset) {
    if (itemDropList.empty()) return;
    const int k = engine::randomIndex(static_cast<int>(itemDropList.size()));
    const SceneObject& tpl = engine::need(itemDropList, k, "itemDropList");
    SceneObject& item = engine().instantiate(tpl, piece.position(), tpl.rotation());
    item.translate(piece.right() * sideOffset, engine::Space::Self);
}

void LaneGameController::placeDetail(const SceneObject& piece) {
    // The ground's height is added to the detail's, so without a ground object no detail is
    // placed.
    if (!groundObject) return;
    const int k = engine::randomIndex(static_cast<int>(groundDetails.size()));
    const SceneObject& tpl = engine::need(groundDetails, k, "groundDetails");
    const Vec3 p = piece.position();
    SceneObject& d =
        engine().instantiate(tpl, Vec3(p.x, p.y + groundObject->position().y, p.z), tpl.rotation());

    const auto* mesh = d.getComponentInChildren<engine::MeshRenderer>();
    // Measured before the random rotation below, which could change the world bounds. A mesh 3
    // wide on a road size of 2 gives 5, so with a detailsOffset of 4 the detail lands 5 to 9 units
    // from the piece's centre, on the side chosen by the heading.
    const float w =
        (mesh ? mesh->worldBounds().size().x : 0.f) + static_cast<float>(defaultRoadSize);
    auto& rnd = engine::random();
    const float r =
        roadDirection == 90 ? rnd.range(w, w + detailsOffset) : rnd.range(-w, -w - detailsOffset);
    d.translate(piece.right() * r, engine::Space::World);
    d.rotate(Vec3(0, 1, 0), static_cast<float>(rnd.range(0, 360)), engine::Space::World);
}

// --- Score and speed -------------------------------------------------------------------------

void LaneGameController::ChangeScore(int changeValue) {
    score = saturatingAdd(score, changeValue);
    if (scoreText) {
        detail::labelOf(*scoreText).text = engine::decimalText(score) + scoreTextSuffix;
        if (auto* anim = scoreText->getComponent<engine::AnimationPlayer>()) anim->play();
    }
    increaseCount = saturatingAdd(increaseCount, changeValue);
    if (scoreToWin > 0 && score >= scoreToWin) {
        Victory();
        return;
    }
    if (increaseCount >= levelUpEveryScore) {
        // Subtracts the threshold instead of clearing the count, so surplus points carry over: 530
        // leaves 30 at a threshold of 500. A single gain of 1200 raises one level and leaves 700,
        // and the next ChangeScore raises another, even with 0 points.
        increaseCount = saturatingSub(increaseCount, levelUpEveryScore);
        LevelUp();
    }
}

void LaneGameController::LevelUp() {
    // gameSpeed keeps the raised value so that Unpause can put the same time scale back.
    gameSpeed += levelUpSpeedIncrease;
    engine().setTimeScale(gameSpeed);
    LevelUpEffect();
}

void LaneGameController::LevelUpEffect() {
    // onStart calls this as well, so a run opens with a message and the sound but no change of
    // speed.
    if (messageObject) {
        if (auto* anim = messageObject->getComponent<engine::AnimationPlayer>()) anim->play();
        if (!levelUpMessages.empty()) {
            const int k = engine::randomIndex(static_cast<int>(levelUpMessages.size()));
            detail::labelAt(*messageObject, "Base/Text").text =
                levelUpMessages[static_cast<size_t>(k)];
        }
    }
    detail::playOnTagged(engine(), soundSourceTag, soundLevelUp);
}

// --- Car -------------------------------------------------------------------------------------

SceneObject* LaneGameController::activeCar() const {
    if (currentPlayer < 0 || currentPlayer >= static_cast<int>(playerObjects.size()))
        return nullptr;
    return playerObjects[static_cast<size_t>(currentPlayer)].get();
}

void LaneGameController::SetPlayer(int playerNumber) {
    // Exactly one index can match, so the other cars are switched off; a number outside the list
    // switches all of them off.
    for (index = 0; index < static_cast<int>(playerObjects.size()); ++index)
        if (SceneObject* car = playerObjects[static_cast<size_t>(index)].get())
            car->setActive(index == playerNumber);
}

void LaneGameController::TurnPlayer() {
    if (isPaused) return;
    SceneObject* car = activeCar();
    if (!car || turnDirections.empty()) return;
    // Steps before reading and wraps at the end: with the default 0 and 90, the first press sends
    // 90 and the second 0.
    turnDirectionIndex = turnDirectionIndex + 1 >= static_cast<int>(turnDirections.size())
                             ? 0
                             : turnDirectionIndex + 1;
    turnDirection = turnDirections[static_cast<size_t>(turnDirectionIndex)];
    engine().sendMessage(*car, "SetTurn", engine::Arg(turnDirection));
}

// --- Frame steps -----------------------------------------------------------------------------

void LaneGameController::onFrame() {
    const auto& input = engine().service<engine::Input>();
    // turnButton and confirmButton are both "Submit" by default. Picking one branch per frame
    // keeps a press that resumes the run from also turning the car.
    if (isGameOver) {
        if (input.getButtonDown(confirmButton)) startRoutine("DEaly0");
        if (input.getButtonDown(pauseButton)) MainMenu();
    } else if (isPaused) {
        // A menu shown over the pause interface (the settings panel) has the keys to itself,
        // and a key it spent (Escape closing it) does not resume the run as well.
        const auto* menus = engine().findService<engine::MenuNavigationSystem>();
        bool menuShown = menus && menus->pressedByKeyThisFrame();
        for (const engine::MenuNavigation* m : engine().liveComponents<engine::MenuNavigation>())
            menuShown = menuShown || (m->enabled() && m->object().activeInHierarchy());
        if (!menuShown && (input.getButtonDown(pauseButton) || input.getButtonDown(confirmButton)))
            Unpause();
    } else {
        if (input.getButtonDown(turnButton)) TurnPlayer();
        if (input.getButtonDown(pauseButton)) Pause();
    }

    if (cameraObject && groundObject) {
        const Vec3 cam = cameraObject->position();
        groundObject->setPosition(Vec3(cam.x, groundObject->position().y, cam.z));
        // From here on playerPos holds the camera's position, not the car's as in onStart; the
        // texture offset below is taken from it.
        playerPos = cam;
        // The plane follows the camera; scrolling its texture keeps the pattern put in the world.
        if (auto* renderer = groundObject->getComponent<engine::Renderer>())
            if (auto material = renderer->material())
                material->mainTextureOffset =
                    engine::Vec2(playerPos.x * -0.4f, playerPos.z * -0.4f);
        playerPrevPos = playerPos;
    }
}

void LaneGameController::onLateFrame() {
    SceneObject* car = activeCar();
    if (!car) return;
    // A pause holds the car until the run goes on: the car's own speed change 3 s after its
    // start (due while a pause from the keys may already be on) would drive it off the road.
    if (isPaused && !isGameOver)
        if (auto* player = car->getComponent<LanePlayer>()) player->speed = 0;
    const Vec3 carPos = car->position();
    // A section that lays no pieces leaves this distance as it was, so the next frame tries again
    // until the road has grown.
    if (engine::math::magnitude(carPos -
                                engine::need(nextRoadSection, "nextRoadSection").position()) <
        kBuildAheadDistance)
        createSection(1);
    if (cameraObject)
        cameraObject->setPosition(Vec3(carPos.x, cameraObject->position().y, carPos.z));
    if (messageObject) messageObject->setPosition(carPos);
}

// --- Run flow --------------------------------------------------------------------------------

void LaneGameController::showIfSet(const ObjectRef& o, bool shown) {
    if (o) o->setActive(shown);
}

void LaneGameController::Pause() {
    isPaused = true;
    showIfSet(pauseCanvas, true);
    engine::need(adsspanel, "adsspanel").setActive(true);
    showIfSet(gameCanvas, false);
    // The time scale keeps running during a pause, so the car is stopped through its own speed.
    if (SceneObject* car = activeCar())
        detail::componentOf<LanePlayer>(*car, "LanePlayer").speed = 0;
}

void LaneGameController::Unpause() {
    isPaused = false;
    // Also lifts a time scale of 0 left by Stop00.
    engine().setTimeScale(gameSpeed);
    if (SceneObject* car = activeCar()) {
        if (auto* body = car->getComponent<engine::RigidBody>()) body->isKinematic = false;
        // The speed comes back as 5, whatever it was before the pause.
        detail::componentOf<LanePlayer>(*car, "LanePlayer").speed = 5;
    }
    showIfSet(pauseCanvas, false);
    showIfSet(gameCanvas, true);
    AdService::ShowBannerBottom();
    AdService::HideTopBanner();
}

void LaneGameController::Stop00() {
    engine().setTimeScale(0);
}

engine::Routine LaneGameController::GameOver(float delay) {
    co_await engine::WaitSeconds{delay};
    // Set only after the delay, so until then onFrame still treats the buttons as in a running
    // game.
    isGameOver = true;
    endRun(gameOverCanvas, soundGameOver);
}

void LaneGameController::Victory() {
    isGameOver = true;
    // Once the score has reached scoreToWin, later ChangeScore calls come here again; the car gets
    // the message each time, but endRun returns early.
    if (SceneObject* car = activeCar()) engine().sendMessage(*car, "Victory");
    endRun(victoryCanvas, soundVictory);
}

void LaneGameController::endRun(const ObjectRef& canvas, const engine::AudioClipPtr& sound) {
    // A run ends once: two killing blocks in one frame, or "GameOver" sent twice, must not pay
    // the score into the money twice.
    if (runEnded_) return;
    runEnded_ = true;
    engine::Vibration::pulseOn(engine(), engine::Vibration::kEnd);
    // Both interfaces go for good, which is why showIfSet tests its reference and AdsCall checks
    // for the button before showing it.
    if (pauseCanvas) engine().destroy(*pauseCanvas);
    if (gameCanvas) engine().destroy(*gameCanvas);

    // Paid before the canvas test, so a run without an end interface still earns: 300 stored and a
    // score of 120 make 420.
    engine::PrefsStore::SetInt(moneyStoreKey,
                               saturatingAdd(engine::PrefsStore::GetInt(moneyStoreKey, 0), score));

    if (canvas) {
        canvas->setActive(true);
        detail::labelAt(*canvas, "Base/TextScore").text = "SCORE " + engine::decimalText(score);
        // Updated before the label below is written, so a new record already shows as the high
        // score; an equal score writes nothing to the store.
        if (score > highScore) {
            highScore = score;
            engine::PrefsStore::SetInt(keys::highScoreKey(engine().sceneName()), score);
        }
        detail::labelAt(*canvas, "Base/TextHighScore").text =
            "HIGH SCORE " + engine::decimalText(highScore);
    }
    detail::playOnTagged(engine(), soundSourceTag, sound);
}

void LaneGameController::Restart() {
    // Takes the same path as the confirm button after the end of a run, with its one-second wait
    // and adverts before the reload.
    startRoutine("DEaly0");
}

void LaneGameController::MainMenu() {
    engine().loadScene(mainMenuLevelName);
}

engine::Routine LaneGameController::AdsCall() {
    co_await engine::WaitSeconds{0.5};
    AdService::ShowBannerBottom();
    co_await engine::WaitSeconds{3};
    // A run that ended first took the game interface, and the button in it, away: there is
    // nothing left to show.
    if (runEnded_ && !pausebtn) co_return;
    engine::need(pausebtn, "pausebtn").setActive(true);
}

engine::Routine LaneGameController::DEaly0() {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    AdService::ShowRectangleBannerTop();
    // Loads the current scene again by name, so the next run takes place on the same road scene.
    engine().loadScene(engine().sceneName());
}

engine::Routine LaneGameController::DelayAds() {
    // Requests the same two adverts as DEaly0 but loads no scene, and the rectangle banner follows
    // half a second after the interstitial.
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    co_await engine::WaitSeconds{0.5};
    AdService::ShowRectangleBannerTop();
}

}  // namespace LaneRun
