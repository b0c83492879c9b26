/*
 * Publishes the front-end components to the type registry by pairing a string name with each
 * listed data member (field) and callable method (op). Each group function fills in some of the
 * types, and registerFrontendTypes, the one function here with external linkage, runs them all on
 * the same registry. The compiler checks the member pointers but not the strings, so renaming a
 * member does not rename its entry. Lifecycle overrides such as onStart and onFrame are not listed
 * as ops.
 */
#include "frontend/frontend_types.h"

#include "frontend/ADss.h"
#include "frontend/AutoTypeText.h"
#include "frontend/CountingScript.h"
#include "frontend/DragRotate.h"
#include "frontend/FillFromCount.h"
#include "frontend/GameAds.h"
#include "frontend/GameAdsM2.h"
#include "frontend/Garage.h"
#include "frontend/HideWhenEmpty.h"
#include "frontend/LevelSelection.h"
#include "frontend/LevelSelectionM2.h"
#include "frontend/MainMenu.h"
#include "frontend/NumberCounter.h"
#include "frontend/RewardBurst.h"
#include "frontend/ShopTag.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/audio/audio_codecs.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry_builder.h"
#include "platform/render/render_codecs.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace {

using engine::registerType;

void registerGarage(engine::TypeRegistry& reg) {
    using G = Garage;
    // The mixed casing of names such as "Speedfill" and "handlingfill" is deliberate to keep: the
    // strings repeat the member names exactly, and easeBars in front_helpers puts the same
    // spellings in its errors.
    registerType<G>(reg, "Garage")
        .field("Panel", &G::Panel)
        .field("Vehicle", &G::Vehicle)
        .field("VehiclePrice", &G::VehiclePrice)
        .field("buyButton", &G::buyButton)
        .field("selectButton", &G::selectButton)
        .field("BtnLeft", &G::BtnLeft)
        .field("BtnRight", &G::BtnRight)
        .field("lockimage", &G::lockimage)
        .field("poss", &G::poss)
        .field("bgm", &G::bgm)
        .field("clicksound", &G::clicksound)
        .field("loading00", &G::loading00)
        .field("totalCoins", &G::totalCoins)
        .field("price", &G::price)
        .field("vehicleMaterials", &G::vehicleMaterials)
        .field("speed", &G::speed)
        .field("handling", &G::handling)
        .field("grip", &G::grip)
        .field("brake", &G::brake)
        .field("Speedfill", &G::Speedfill)
        .field("handlingfill", &G::handlingfill)
        .field("Gripfill", &G::Gripfill)
        .field("Brakefill", &G::Brakefill)
        .field("Bar_speed", &G::Bar_speed)
        .op("Left", &G::Left)
        .op("Right", &G::Right)
        .op("Buy", &G::Buy)
        .op("SelectVehicle", &G::SelectVehicle)
        .op("SetVehicle", &G::SetVehicle)
        .op("Back", &G::Back)
        .op("DisableAllVehicles", &G::DisableAllVehicles)
        .op("MOdess", &G::MOdess)
        .op("ShowCar", &G::ShowCar)
        .op("QuitGame", &G::QuitGame)
        .op("Steering", &G::Steering)
        .op("Touch", &G::Touch)
        .op("MusicOff", &G::MusicOff)
        .op("MusicOnn", &G::MusicOnn)
        .op("SoundOff", &G::SoundOff)
        .op("SoundOnn", &G::SoundOnn)
        .op("NewMode", &G::NewMode)
        .op("NewModeDelay", &G::NewModeDelay);
}

void registerMenus(engine::TypeRegistry& reg) {
    // totalCoins needs at least five entries, because MainMenu::onStart checks indices 0 to 4.
    // Each of the four ops opens one of the four address fields; the private open() they share is
    // not registered.
    registerType<MainMenu>(reg, "MainMenu")
        .field("totalCoins", &MainMenu::totalCoins)
        .field("developerPageUrl", &MainMenu::developerPageUrl)
        .field("privacyPolicyUrl", &MainMenu::privacyPolicyUrl)
        .field("gamePageUrl", &MainMenu::gamePageUrl)
        .field("otherGameUrl", &MainMenu::otherGameUrl)
        .op("MG", &MainMenu::MG)
        .op("PP", &MainMenu::PP)
        .op("RU", &MainMenu::RU)
        .op("OGL", &MainMenu::OGL);

    using L = LevelSelection;
    // The two level screens list the same names but are separate classes, so each needs its own
    // entry with its own member pointers. "LevelButton" is also the field name that
    // openFinishedLevels reports in its errors.
    registerType<L>(reg, "LevelSelection")
        .field("LevelButton", &L::LevelButton)
        .field("Loading", &L::Loading)
        .op("selectlevel", &L::selectlevel)
        .op("levelback", &L::levelback)
        .op("SceneLoading", &L::SceneLoading)
        .op("wait", &L::wait);

    using M = LevelSelectionM2;
    registerType<M>(reg, "LevelSelectionM2")
        .field("LevelButton", &M::LevelButton)
        .field("Loading", &M::Loading)
        .op("selectlevel", &M::selectlevel)
        .op("levelback", &M::levelback)
        .op("SceneLoading", &M::SceneLoading)
        .op("wait", &M::wait);
}

void registerAds(engine::TypeRegistry& reg) {
    // The op name "DelayAds" repeats across three types without clashing, since an op is attached
    // to the type entry it is chained on.
    registerType<ADss>(reg, "ADss").op("DelayAds", &ADss::DelayAds);
    registerType<GameAds>(reg, "GameAds").op("DelayAds", &GameAds::DelayAds);
    registerType<GameAdsM2>(reg, "GameAdsM2").op("DelayAds", &GameAdsM2::DelayAds);
}

void registerSmallBehaviours(engine::TypeRegistry& reg) {
    // "CountUp" is the same string NumberCounter passes to invoke, so a rename has to change both.
    // onStart replaces countText but does not reset currentCount: a value of 40 set beforehand
    // makes the count begin at 40.
    registerType<NumberCounter>(reg, "NumberCounter")
        .field("countText", &NumberCounter::countText)
        .field("currentCount", &NumberCounter::currentCount)
        .op("CountUp", &NumberCounter::CountUp);

    // No ops, as the component acts only from onFrame. prices is a list separate from the
    // VehiclePrice that buyVehicle charges from, so the two must agree index by index or the
    // shortage message will not match the cost.
    registerType<ShopTag>(reg, "ShopTag")
        .field("selectionScreen", &ShopTag::selectionScreen)
        .field("prices", &ShopTag::prices)
        .field("price", &ShopTag::price)
        .field("ownedTag", &ShopTag::ownedTag)
        .field("shortLabel", &ShopTag::shortLabel);
    registerType<FillFromCount>(reg, "FillFromCount")
        .field("count", &FillFromCount::count)
        .field("fill", &FillFromCount::fill)
        .field("maximum", &FillFromCount::maximum);
    registerType<HideWhenEmpty>(reg, "HideWhenEmpty")
        .field("source", &HideWhenEmpty::source)
        .field("targets", &HideWhenEmpty::targets);
    // Only the settings are listed; the captured homes, the fired flag and the elapsed time are
    // run-time state that the component builds itself.
    registerType<RewardBurst>(reg, "RewardBurst")
        .field("counter", &RewardBurst::counter)
        .field("pieces", &RewardBurst::pieces)
        .field("jingle", &RewardBurst::jingle)
        .field("keepClearOf", &RewardBurst::keepClearOf)
        .field("duration", &RewardBurst::duration)
        .field("reach", &RewardBurst::reach)
        .field("fall", &RewardBurst::fall);
    using C = CountingScript;
    // RewardBurst compares currentNumber with targetNumber to decide when to fire, so changing the
    // meaning of either also moves the burst.
    registerType<C>(reg, "CountingScript")
        .field("targetNumber", &C::targetNumber)
        .field("countSpeed", &C::countSpeed)
        .field("currentNumber", &C::currentNumber)
        .field("countingText", &C::countingText)
        .field("coinSound", &C::coinSound)
        .op("PlayCoinSound", &C::PlayCoinSound);

    registerType<DragRotate>(reg, "DragRotate")
        .field("isDragging", &DragRotate::isDragging)
        .field("previousMousePosition", &DragRotate::previousMousePosition);

    registerType<AutoTypeText>(reg, "AutoTypeText")
        .field("letterPause", &AutoTypeText::letterPause)
        .field("sound", &AutoTypeText::sound)
        .field("music", &AutoTypeText::music)
        .op("TypeText", &AutoTypeText::TypeText);
}

void registerVehicleSelection(engine::TypeRegistry& reg) {
    using V = VehicleSelectionN;
    // Panel is positional: buyVehicle shows entry 0 for a balance too low and entry 1 for a
    // purchase, and Ok closes both. Vehicle, VehiclePrice and the four stat lists are all read
    // with the same index, so they must follow one order. ShowCar is the one op here that takes an
    // argument.
    registerType<V>(reg, "VehicleSelectionN")
        .field("Panel", &V::Panel)
        .field("Vehicle", &V::Vehicle)
        .field("VehiclePrice", &V::VehiclePrice)
        .field("buyButton", &V::buyButton)
        .field("selectButton", &V::selectButton)
        .field("Left_B", &V::Left_B)
        .field("Right_B", &V::Right_B)
        .field("price", &V::price)
        .field("speed", &V::speed)
        .field("handling", &V::handling)
        .field("grip", &V::grip)
        .field("brake", &V::brake)
        .field("Speedfill", &V::Speedfill)
        .field("handlingfill", &V::handlingfill)
        .field("Gripfill", &V::Gripfill)
        .field("Brakefill", &V::Brakefill)
        .field("Bar_speed", &V::Bar_speed)
        .op("SetVehicle", &V::SetVehicle)
        .op("Left", &V::Left)
        .op("Right", &V::Right)
        .op("Buy", &V::Buy)
        .op("Ok", &V::Ok)
        .op("SelectVehicle", &V::SelectVehicle)
        .op("DisableAllVehicles", &V::DisableAllVehicles)
        .op("Back", &V::Back)
        .op("ShowCar", &V::ShowCar);
}

}  // namespace

// A new front-end component needs its header included above and an entry in one of these group
// functions.
void registerFrontendTypes(engine::TypeRegistry& registry) {
    registerGarage(registry);
    registerMenus(registry);
    registerAds(registry);
    registerSmallBehaviours(registry);
    registerVehicleSelection(registry);
}
