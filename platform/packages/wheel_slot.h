// WheelSlot: one wheel of a package vehicle as its scene wires it: the physics wheel, the
// mesh that shows it, whether it steers and whether it is driven. The vehicle package's
// controller and the traffic package's car use the same record; they differ only in whether
// a wheel is driven when the scene does not say (DrivenByDefault).
//
// placeWheelVisuals() puts each slot's mesh on its wheel's pose (the simulated pose, after
// suspension, steering and spin); slots without a wheel or a mesh are skipped.
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_wheel.h"

template <bool DrivenByDefault>
struct WheelSlot {
    engine::Ref<engine::PhysicsWheel> wheel;
    engine::Ref<engine::SceneObject> visual;  // optional mesh that follows the wheel's pose
    bool steer = false;
    bool drive = DrivenByDefault;  // gets motor torque

    template <class R>
    static void describe(R& r) {
        r.field("wheel", &WheelSlot::wheel);
        r.field("visual", &WheelSlot::visual);
        r.field("steer", &WheelSlot::steer);
        r.field("drive", &WheelSlot::drive);
    }
};

template <bool D>
void placeWheelVisuals(const std::vector<WheelSlot<D>>& slots) {
    for (const WheelSlot<D>& slot : slots) {
        engine::PhysicsWheel* w = slot.wheel.get();
        engine::SceneObject* v = slot.visual.get();
        if (!w || !v) continue;
        engine::Vec3 p;
        engine::Quat q;
        w->getWorldPose(p, q);
        v->setPositionAndRotation(p, q);
    }
}
