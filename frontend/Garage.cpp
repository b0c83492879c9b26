/*
 * Runs a vehicle showroom around one shared index. Paging and buying both end in SetVehicle, which
 * redraws price, buttons, lock, balance and the visible vehicle from that index and the ownership
 * record. The stat bars are separate: they ease toward the indexed vehicle's figures every frame.
 * The remaining methods store preferences, switch scene objects or load another scene, the arcade
 * exit doing so at the end of a timed routine.
 */
#include "frontend/Garage.h"

#include "common/progress_keys.h"
#include "frontend/front_helpers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/scene_error.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/renderer.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

using engine::PrefsStore;

void Garage::onShow() {
    engine().service<engine::Device>().setSleepTimeout(engine::Device::NeverSleep);
    easeStatBars();
}

void Garage::onStart() {
    engine::Engine& e = engine();
    e.service<engine::Device>().setSleepTimeout(engine::Device::NeverSleep);
    e.setTimeScale(1);
    _index = 0;
    // Written on every start-up, and before the SetVehicle call below, which asks whether vehicle
    // 0 is owned.
    PrefsStore::SetInt(keys::composed(keys::VehiclePrefix, 0), 1);
    front::setText(totalCoins, "totalCoins", front::coinText());
    SetVehicle();
    AdService::ShowAdaptiveBannerTop();
}

void Garage::onFrame() {
    easeStatBars();
}

void Garage::easeStatBars() {
    front::easeBars({Speedfill, handlingfill, Gripfill, Brakefill, speed, handling, grip, brake},
                    _index, deltaTime(), Bar_speed);
}

// Expects `_index` to name an entry of Vehicle. Both branches set the same price text, buttons and
// lock image, so nothing is left over from the vehicle shown before; a new element that depends on
// ownership needs a line in each branch.
void Garage::SetVehicle() {
    if (front::vehicleOwned(_index)) {
        front::setText(price, "price", "Owned");
        front::setShown(buyButton, "buyButton", false);
        front::setShown(selectButton, "selectButton", true);
        front::setShown(lockimage, "lockimage", false);
    } else {
        // The price list is read only for a vehicle that is not owned, so an owned one is drawn
        // without needing an entry there.
        front::setText(price, "price",
                       engine::decimalText(engine::need(VehiclePrice, _index, "VehiclePrice")));
        front::setShown(buyButton, "buyButton", true);
        front::setShown(selectButton, "selectButton", false);
        front::setShown(lockimage, "lockimage", true);
        // The not-owned look stays on the vehicle after a purchase; nothing puts it back.
        engine::SceneObject& shown = engine::need(Vehicle, _index, "Vehicle");
        // A vehicle without a renderer, or an index past the end of vehicleMaterials, keeps its
        // present material and raises no error.
        if (auto* renderer = shown.getComponent<engine::Renderer>();
            renderer && static_cast<size_t>(_index) < vehicleMaterials.size())
            renderer->setMaterial(vehicleMaterials[static_cast<size_t>(_index)]);
    }
    front::setText(totalCoins, "totalCoins", front::coinText());
    front::showOnly(Vehicle, _index);
}

void Garage::Left() {
    // The outgoing vehicle is put back before the index moves; after that, `_index` names a
    // different one.
    engine::need(Vehicle, _index, "Vehicle").setPosition(engine::need(poss, "poss").position());
    const int n = static_cast<int>(Vehicle.size());
    // Wraps at the front: with 5 vehicles, 0 goes to 4 and 3 goes to 2.
    _index = _index <= 0 ? n - 1 : _index - 1;
    SetVehicle();
}

void Garage::Right() {
    engine::need(Vehicle, _index, "Vehicle").setPosition(engine::need(poss, "poss").position());
    const int n = static_cast<int>(Vehicle.size());
    // Wraps at the back: with 5 vehicles, 3 goes to 4 and 4 goes to 0.
    _index = _index < n - 1 ? _index + 1 : 0;
    SetVehicle();
}

void Garage::Buy() {
    // The result of the purchase is not looked at here; the redraw that follows runs either way
    // and picks up the ownership and balance as they then stand.
    front::buyVehicle(Panel, _index, VehiclePrice);
    SetVehicle();
}

void Garage::SelectVehicle() {
    engine().loadScene("SampleScene");
}

void Garage::Back() {
    engine().loadScene("MainMenu");
}

void Garage::DisableAllVehicles() {
    front::hideAll(Vehicle);
}

void Garage::MOdess(int a) {
    PrefsStore::SetInt(keys::SelectMode, a);
}

void Garage::ShowCar(int CarIndex) {
    _index = CarIndex;
}

void Garage::QuitGame() {
    engine().service<engine::Device>().quit();
}

void Garage::Steering() {
    // The choice is both stored in the preferences and passed to the vehicle physics at once;
    // Touch does the same with its own pair of values, so the two calls must be changed together.
    PrefsStore::SetInt(keys::MyControl, 1);
    VehiclePhysics::SetMobileController(2);
}

void Garage::Touch() {
    PrefsStore::SetInt(keys::MyControl, 0);
    VehiclePhysics::SetMobileController(0);
}

void Garage::MusicOff() {
    front::setShown(bgm, "bgm", false);
}

void Garage::MusicOnn() {
    front::setShown(bgm, "bgm", true);
}

// Shared by SoundOff and SoundOnn, which pass 0 and 1. The object stays active and only its
// source's volume changes, unlike the music switch, which shows or hides the whole object.
void Garage::setClickVolume(float volume) {
    engine::SceneObject& o = engine::need(clicksound, "clicksound");
    auto* source = o.getComponent<engine::AudioSource>();
    if (!source)
        throw engine::SceneError("field 'clicksound': object '" + o.path() +
                                 "' has no AudioSource");
    source->setVolume(volume);
}

void Garage::SoundOff() {
    setClickVolume(0);
}

void Garage::SoundOnn() {
    setClickVolume(1);
}

void Garage::NewMode() {
    front::setShown(loading00, "loading00", true);
    startRoutine("NewModeDelay");
    AdService::HideAllBanners();
}

// The waits add up to an interstitial at 1 s, the rectangle banner at 1.5 s, banners down at 5.5 s
// and the scene load at 6 s. The banners are hidden before the load so that the banner is not left
// up by this sequence.
engine::Routine Garage::NewModeDelay() {
    co_await engine::WaitSeconds{1};
    AdService::ShowInterstitial();
    engine().service<engine::Device>().setOrientation(engine::ScreenOrientation::Portrait);
    co_await engine::WaitSeconds{0.5};
    AdService::ShowRectangleBannerTop();
    co_await engine::WaitSeconds{4};
    AdService::HideAllBanners();
    co_await engine::WaitSeconds{0.5};
    engine().loadScene("CS_StartMenu");
}
