/*
 * Keeps the whole screen derived from `_index` and the stored ownership keys. Paging and buying
 * change one of those and then call SetVehicle, which redraws the price, buttons and model from
 * scratch. The stat bars are the exception: they ease toward the current index every frame, with
 * no call from SetVehicle.
 */
#include "frontend/VehicleSelectionN.h"

#include "common/progress_keys.h"
#include "frontend/front_helpers.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/scene_error.h"
#include "platform/store/prefs_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

void VehicleSelectionN::onShow() {
    engine().service<engine::Device>().setSleepTimeout(engine::Device::NeverSleep);
    easeStatBars();
}

void VehicleSelectionN::onStart() {
    engine().setTimeScale(1);
    _index = 0;
    engine().service<engine::Device>().setSleepTimeout(engine::Device::NeverSleep);
    // Vehicle 0 is marked owned before SetVehicle reads ownership, so the screen opens with the
    // select button showing.
    engine::PrefsStore::SetInt(keys::composed(keys::VehiclePrefix, 0), 1);
    SetVehicle();
}

void VehicleSelectionN::onFrame() {
    easeStatBars();
}

void VehicleSelectionN::easeStatBars() {
    front::easeBars({Speedfill, handlingfill, Gripfill, Brakefill, speed, handling, grip, brake},
                    _index, deltaTime(), Bar_speed);
}

// The price list is consulted only for a vehicle not owned, so an owned one needs no entry in it.
void VehicleSelectionN::SetVehicle() {
    const bool owned = front::vehicleOwned(_index);
    front::setText(
        price, "price",
        owned ? "0" : engine::decimalText(engine::need(VehiclePrice, _index, "VehiclePrice")));
    front::setShown(buyButton, "buyButton", !owned);
    front::setShown(selectButton, "selectButton", owned);
    front::showOnly(Vehicle, _index);
}

void VehicleSelectionN::Left() {
    if (_index <= 0) {
        front::setShown(Right_B, "Right_B", false);
        front::setShown(Left_B, "Left_B", true);
    } else {
        --_index;
    }
    SetVehicle();
}

void VehicleSelectionN::Right() {
    // The cast makes an empty list compare against -1 instead of wrapping round to a huge unsigned
    // value.
    if (_index < static_cast<int>(Vehicle.size()) - 1) {
        ++_index;
    } else {
        front::setShown(Right_B, "Right_B", true);
        front::setShown(Left_B, "Left_B", false);
    }
    SetVehicle();
}

void VehicleSelectionN::Buy() {
    front::buyVehicle(Panel, _index, VehiclePrice);
    // Redraws whether or not the purchase went through; after a successful one the price turns to
    // "0" and the select button replaces buy.
    SetVehicle();
}

void VehicleSelectionN::Ok() {
    engine::need(Panel, 0, "Panel").setActive(false);
    engine::need(Panel, 1, "Panel").setActive(false);
}

void VehicleSelectionN::SelectVehicle() {
    engine().loadScene("Mainmanu");
}

void VehicleSelectionN::DisableAllVehicles() {
    front::hideAll(Vehicle);
}

void VehicleSelectionN::Back() {
    engine().loadScene("Mainmanu");
}

void VehicleSelectionN::ShowCar(int CarIndex) {
    _index = CarIndex;
}
