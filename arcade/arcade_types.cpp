/*
 * Ties the names used in scenes and messages to the C++ members of the arcade components. Each
 * class gets one chain of calls on the builder that registerType returns: field for what a scene
 * sets, state for values a component keeps while running, and op for methods called by name. The
 * chains sit in four helper functions grouped by role, and registerArcadeTypes runs them all on
 * the registry it is given. Nothing is kept here between calls, and no component is created.
 * PlaySound of LanePlaySound is the one operation entered by hand, because its argument decides
 * which overload runs.
 */
#include "arcade/arcade_types.h"

#include "arcade/LaneAnimateUI.h"
#include "arcade/LaneBlock.h"
#include "arcade/LaneGameController.h"
#include "arcade/LaneGlobalMusic.h"
#include "arcade/LaneLoadLevel.h"
#include "arcade/LaneLockRotation.h"
#include "arcade/LanePlaySound.h"
#include "arcade/LanePlayer.h"
#include "arcade/LaneRandomizeTransform.h"
#include "arcade/LaneRemoveAfterDistance.h"
#include "arcade/LaneRemoveAfterTime.h"
#include "arcade/LaneSelectButton.h"
#include "arcade/LaneShop.h"
#include "arcade/LaneSkipIntro.h"
#include "arcade/LaneSwitchObjects.h"
#include "arcade/LaneTextByPlatform.h"
#include "arcade/LaneToggleSound.h"
#include "platform/anim/anim_codecs.h"
#include "platform/anim/animation_player.h"
#include "platform/audio/audio_codecs.h"
#include "platform/core/registry_builder.h"

using namespace LaneRun;
using engine::registerType;

namespace {

// The compiler checks the member pointers but not the strings beside them. Renaming a C++ member
// therefore leaves scenes working as long as its string stays the same, while a changed or
// mistyped string still builds and only shows up when something looks the name up.
void registerController(engine::TypeRegistry& reg) {
    using C = LaneGameController;
    // Only roadSectionLength and precreateRoads carry limits, since together they decide how much
    // road is built ahead. The bench's limit case of 200 sections with runs of up to 50 pieces
    // means at most 200 x 50 = 10,000 straight pieces, before items and details. The limits belong
    // to the registered fields: C++ code that assigns the members directly, as the bench does,
    // does not pass through them. The name ChangeScore must stay, because it is the default
    // functionName of a TouchFunction.
    registerType<C>(reg, "LaneGameController")
        .field("cameraObject", &C::cameraObject)
        .field("adsspanel", &C::adsspanel)
        .field("playerObjects", &C::playerObjects)
        .field("currentPlayer", &C::currentPlayer)
        .field("turnButton", &C::turnButton)
        .field("groundObject", &C::groundObject)
        .field("groundDetails", &C::groundDetails)
        .field("detailsOffset", &C::detailsOffset)
        .field("nextRoadSection", &C::nextRoadSection)
        .field("defaultRoadSize", &C::defaultRoadSize)
        .field("roadStraight", &C::roadStraight)
        .field("roadTurn", &C::roadTurn)
        .field("roadSectionLength", &C::roadSectionLength, engine::Vec2(0),
               engine::Vec2(C::kMaxRoadSectionLength))
        .field("precreateRoads", &C::precreateRoads, 0, C::kMaxPrecreateRoads)
        .field("itemDrops", &C::itemDrops)
        .field("itemDropOffset", &C::itemDropOffset)
        .field("score", &C::score)
        .field("scoreText", &C::scoreText)
        .field("scoreTextSuffix", &C::scoreTextSuffix)
        .field("scoreToWin", &C::scoreToWin)
        .field("moneyStoreKey", &C::moneyStoreKey)
        .field("gameSpeed", &C::gameSpeed)
        .field("levelUpEveryScore", &C::levelUpEveryScore)
        .field("levelUpSpeedIncrease", &C::levelUpSpeedIncrease)
        .field("levelUpMessages", &C::levelUpMessages)
        .field("messageObject", &C::messageObject)
        .field("gameCanvas", &C::gameCanvas)
        .field("pauseCanvas", &C::pauseCanvas)
        .field("gameOverCanvas", &C::gameOverCanvas)
        .field("victoryCanvas", &C::victoryCanvas)
        .field("mainMenuLevelName", &C::mainMenuLevelName)
        .field("soundLevelUp", &C::soundLevelUp)
        .field("soundGameOver", &C::soundGameOver)
        .field("soundVictory", &C::soundVictory)
        .field("soundSourceTag", &C::soundSourceTag)
        .field("confirmButton", &C::confirmButton)
        .field("pauseButton", &C::pauseButton)
        .field("pausebtn", &C::pausebtn)
        .state("highScore", &C::highScore)
        .state("increaseCount", &C::increaseCount)
        .state("isGameOver", &C::isGameOver)
        .state("isPaused", &C::isPaused)
        .state("turnDirection", &C::turnDirection)
        .state("turnDirectionIndex", &C::turnDirectionIndex)
        .state("roadDirection", &C::roadDirection)
        .state("previousWasATurn", &C::previousWasATurn)
        .state("playerPos", &C::playerPos)
        .state("itemDropList", &C::itemDropList)
        .op("createSection", &C::createSection)
        .op("ChangeScore", &C::ChangeScore)
        .op("LevelUp", &C::LevelUp)
        .op("LevelUpEffect", &C::LevelUpEffect)
        .op("SetPlayer", &C::SetPlayer)
        .op("TurnPlayer", &C::TurnPlayer)
        .op("Pause", &C::Pause)
        .op("Unpause", &C::Unpause)
        .op("Stop00", &C::Stop00)
        .op("GameOver", &C::GameOver)
        .op("Victory", &C::Victory)
        .op("Restart", &C::Restart)
        .op("MainMenu", &C::MainMenu)
        .op("AdsCall", &C::AdsCall)
        .op("DEaly0", &C::DEaly0)
        .op("DelayAds", &C::DelayAds);
}

void registerCarAndBlocks(engine::TypeRegistry& reg) {
    using P = LanePlayer;
    // The turnDirection here and the one in LaneGameController are separate members of separate
    // classes, so registering both under the same name does not link their values.
    registerType<P>(reg, "LanePlayer")
        .field("speed", &P::speed)
        .field("turnSpeed", &P::turnSpeed)
        .field("wheels", &P::wheels)
        .field("deathEffect", &P::deathEffect)
        .field("animationVictory", &P::animationVictory)
        .field("soundTurn", &P::soundTurn)
        .field("soundSourceTag", &P::soundSourceTag)
        .field("camss", &P::camss)
        .field("wreckEffect", &P::wreckEffect)
        .field("wreckParts", &P::wreckParts)
        .state("turnDirection", &P::turnDirection)
        .state("isVictorious", &P::isVictorious)
        .op("SetTurn", &P::SetTurn)
        .op("Victory", &P::Victory)
        .op("Die", &P::Die)
        .op("PlayerSpeed", &P::PlayerSpeed);

    using B = LaneBlock;
    // touchFunctions is a list of Types::TouchFunction records. These name their own members
    // through their describe template, so a member added to the record is declared there and this
    // chain stays as it is. The same holds for itemDrops and shopItems.
    registerType<B>(reg, "LaneBlock")
        .field("touchTargetTag", &B::touchTargetTag)
        .field("touchFunctions", &B::touchFunctions)
        .field("removeAfterTouches", &B::removeAfterTouches)
        .field("hitAnimation", &B::hitAnimation)
        .field("soundHit", &B::soundHit)
        .field("soundSourceTag", &B::soundSourceTag)
        .field("deathEffect", &B::deathEffect)
        .state("isRemovable", &B::isRemovable);

    registerType<LaneRemoveAfterTime>(reg, "LaneRemoveAfterTime")
        .field("removeAfter", &LaneRemoveAfterTime::removeAfter);
    registerType<LaneRemoveAfterDistance>(reg, "LaneRemoveAfterDistance")
        .field("distance", &LaneRemoveAfterDistance::distance);
    // This class has no fields or operations to declare, but it still needs the call: without it
    // the registry would have no entry under the name.
    registerType<LaneLockRotation>(reg, "LaneLockRotation");

    using R = LaneRandomizeTransform;
    registerType<R>(reg, "LaneRandomizeTransform")
        .field("rotationRangeX", &R::rotationRangeX)
        .field("rotationRangeY", &R::rotationRangeY)
        .field("rotationRangeZ", &R::rotationRangeZ)
        .field("scaleRangeX", &R::scaleRangeX)
        .field("scaleRangeY", &R::scaleRangeY)
        .field("scaleRangeZ", &R::scaleRangeZ)
        .field("uniformScale", &R::uniformScale)
        .field("colorList", &R::colorList);
}

void registerLoaderAndShop(engine::TypeRegistry& reg) {
    using L = LaneLoadLevel;
    // Both the plain methods and their Execute forms are listed, because delayed calls find a
    // method by its name just as scenes and messages do. A method missing from this chain cannot
    // be reached that way, even if it is public.
    registerType<L>(reg, "LaneLoadLevel")
        .field("loadDelay", &L::loadDelay)
        .field("urlName", &L::urlName)
        .field("levelName", &L::levelName)
        .field("soundLoad", &L::soundLoad)
        .field("soundSourceTag", &L::soundSourceTag)
        .field("soundSource", &L::soundSource)
        .field("loadAnimation", &L::loadAnimation)
        .field("transition", &L::transition)
        .op("LoadURL", &L::LoadURL)
        .op("LoadLevel", &L::LoadLevel)
        .op("RestartLevel", &L::RestartLevel)
        .op("ScreenChange00", &L::ScreenChange00)
        .op("ExecuteLoadURL", &L::ExecuteLoadURL)
        .op("ExecuteLoadLevel", &L::ExecuteLoadLevel)
        .op("ExecuteRestartLevel", &L::ExecuteRestartLevel);

    using T = LaneTextByPlatform;
    registerType<T>(reg, "LaneTextByPlatform")
        .field("computerText", &T::computerText)
        .field("mobileText", &T::mobileText)
        .field("consoleText", &T::consoleText);

    using S = LaneShop;
    // moneyStoreKey is a field of its own here and another one in LaneGameController. Changing the
    // key in one component does not change the other, so both must be set alike to work on the
    // same stored amount. The shop's storeKeyName is likewise apart from the storeKeyName inside
    // each ShopItem, which belongs to a single car.
    registerType<S>(reg, "LaneShop")
        .field("moneyLeft", &S::moneyLeft)
        .field("moneyText", &S::moneyText)
        .field("moneyTextSuffix", &S::moneyTextSuffix)
        .field("moneyStoreKey", &S::moneyStoreKey)
        .field("shopItems", &S::shopItems)
        .field("currentItem", &S::currentItem)
        .field("storeKeyName", &S::storeKeyName)
        .field("unselectedColor", &S::unselectedColor)
        .field("selectedColor", &S::selectedColor)
        .field("errorColor", &S::errorColor)
        .op("UpdateItems", &S::UpdateItems)
        .op("BuyItem", &S::BuyItem)
        .op("SelectItem", &S::SelectItem);

    // storeKeyName is set separately from the shop's field of the same name, so a scene that
    // changes one has to change the other if they are meant to read the same entry.
    registerType<LaneSwitchObjects>(reg, "LaneSwitchObjects")
        .field("switchObjects", &LaneSwitchObjects::switchObjects)
        .field("storeKeyName", &LaneSwitchObjects::storeKeyName)
        .state("switchIndex", &LaneSwitchObjects::switchIndex);
}

void registerInterface(engine::TypeRegistry& reg) {
    registerType<LaneSkipIntro>(reg, "LaneSkipIntro")
        .field("introAnimation", &LaneSkipIntro::introAnimation)
        .field("skipButton", &LaneSkipIntro::skipButton)
        .field("menuAnimation", &LaneSkipIntro::menuAnimation)
        .op("SkipIntro", &LaneSkipIntro::SkipIntro);

    registerType<LaneAnimateUI>(reg, "LaneAnimateUI")
        .field("introAnimation", &LaneAnimateUI::introAnimation)
        .field("playOnEnabled", &LaneAnimateUI::playOnEnabled)
        .state("isAnimating", &LaneAnimateUI::isAnimating)
        .state("animationTime", &LaneAnimateUI::animationTime)
        .op("PlayAnimation", &LaneAnimateUI::PlayAnimation);

    registerType<LaneGlobalMusic>(reg, "LaneGlobalMusic")
        .field("musicTag", &LaneGlobalMusic::musicTag);

    // currentState is state rather than a field because its starting value comes from the store or
    // the sound source's volume, not from the scene. The private findSoundObject has no entry.
    registerType<LaneToggleSound>(reg, "LaneToggleSound")
        .field("soundObjectTag", &LaneToggleSound::soundObjectTag)
        .field("soundObject", &LaneToggleSound::soundObject)
        .field("soundStoreKey", &LaneToggleSound::soundStoreKey)
        .state("currentState", &LaneToggleSound::currentState)
        .op("SetSound", &LaneToggleSound::SetSound)
        .op("ToggleSound", &LaneToggleSound::ToggleSound)
        .op("StartSound", &LaneToggleSound::StartSound);

    registerType<LaneSelectButton>(reg, "LaneSelectButton")
        .field("selectedButton", &LaneSelectButton::selectedButton);

    // The builder is kept in a variable because the hand-made operation below needs its info()
    // after the fields are declared. PlaySound is overloaded, so &LanePlaySound::PlaySound alone
    // would not say which function is meant and could not simply be handed to op.
    auto sound = registerType<LanePlaySound>(reg, "LanePlaySound");
    sound.field("audioList", &LanePlaySound::audioList)
        .field("audioSourceTag", &LanePlaySound::audioSourceTag)
        .field("playOnStart", &LanePlaySound::playOnStart);
    // One name for the three forms; the argument picks the form, so the operation takes any.
    engine::OperationInfo play{"PlaySound", engine::ArgKind::None, false, nullptr, nullptr};
    // The lambda captures nothing and receives the component as an argument, so one entry serves
    // every LanePlaySound.
    play.call = [](engine::Component& c, const engine::Arg& a) {
        // The cast is unchecked. It relies on this entry being stored only with LanePlaySound's
        // operations, so it must not be copied to another class.
        auto& s = static_cast<LanePlaySound&>(c);
        switch (a.kind) {
            // Both number kinds go to the integer overload, so a message whose parameter is a
            // float can still choose a sound by number.
            case engine::ArgKind::Int:
            case engine::ArgKind::Float:
                s.PlaySound(a.asInt());
                break;
            // Text is taken as a clip's name and looked up at the time of the call, and the result
            // goes to the clip overload.
            case engine::ArgKind::Text:
                s.PlaySound(engine::AudioClip::find(a.s));
                break;
            // Covers a call without an argument as well as kinds not listed above, so a new
            // ArgKind would end up here until it gets its own case.
            default:
                s.PlaySound();
        }
    };
    // Stored under the same string as the name inside play; the two must be changed together. play
    // is moved from here and must not be used afterwards.
    sound.info().operations["PlaySound"] = std::move(play);
}

}  // namespace

// Each class appears in exactly one of the four helpers, and no helper uses a result of another. A
// new component needs its header included above and a chain in one of them.
void registerArcadeTypes(engine::TypeRegistry& registry) {
    registerController(registry);
    registerCarAndBlocks(registry);
    registerLoaderAndShop(registry);
    registerInterface(registry);
}
