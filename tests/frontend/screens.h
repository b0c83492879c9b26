// The two vehicle screens built in code. Three vehicles V0..V2 (prices 0, 1000, 2500) with
// their own renderers, two feedback panels (hidden), the buttons and labels, four stat bars
// starting empty, and Bar_speed 4 (a factor of 1/16 per 1/64 s frame). The garage's
// not-owned materials cover V0 and V1 only.
#pragma once

#include <functional>
#include <vector>

#include "frontend/Garage.h"
#include "frontend/VehicleSelectionN.h"
#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/ui/image.h"

namespace fronttest {

inline const std::vector<int> kPrices{0, 1000, 2500};
inline const std::vector<float> kSpeed{40, 60, 80}, kHandling{30, 50, 70}, kGrip{20, 40, 60},
    kBrake{10, 30, 90};

struct GarageScene {
    Garage* g = nullptr;
    std::vector<engine::SceneObject*> vehicles;
    engine::SceneObject *panel0 = nullptr, *panel1 = nullptr, *buy = nullptr, *select = nullptr,
                        *lock = nullptr, *poss = nullptr, *bgm = nullptr, *click = nullptr,
                        *loading = nullptr, *coins = nullptr, *price = nullptr;
    engine::Image *speedBar = nullptr, *handlingBar = nullptr, *gripBar = nullptr,
                  *brakeBar = nullptr;
    engine::MaterialPtr body, lockedLook0, lockedLook1;

    // Indices of the vehicles shown now.
    std::vector<int> visible() const;
};

struct SelectionScene {
    VehicleSelectionN* v = nullptr;
    std::vector<engine::SceneObject*> vehicles;
    engine::SceneObject *panel0 = nullptr, *panel1 = nullptr, *buy = nullptr, *select = nullptr,
                        *leftEnd = nullptr, *rightEnd = nullptr, *price = nullptr;
    engine::Image *speedBar = nullptr, *handlingBar = nullptr, *gripBar = nullptr,
                  *brakeBar = nullptr;

    std::vector<int> visible() const;
};

// `vehicles` trims the vehicle list; `tweak` changes fields before the creation steps.
void buildGarage(engine::Engine& e, GarageScene& s, int vehicles = 3,
                 const std::function<void(Garage&)>& tweak = {});
void buildSelection(engine::Engine& e, SelectionScene& s, int vehicles = 3,
                    const std::function<void(VehicleSelectionN&)>& tweak = {});

}  // namespace fronttest
