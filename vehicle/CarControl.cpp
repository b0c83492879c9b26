/*
 * Passes one pair of axis values per physics step to the car found in onCreate. Both components
 * are looked up once, so Move depends on onCreate having run.
 */
#include "vehicle/CarControl.h"

#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/input/input.h"
#include "platform/packages/traffic_car.h"
#include "platform/packages/traffic_route.h"

void CarControl::onCreate() {
    TrafficCar* car = getComponent<TrafficCar>();
    m_Car = car ? car->ref<TrafficCar>() : engine::Ref<TrafficCar>();
    TrafficRoute* axes = getComponent<TrafficRoute>();
    m_Axes = axes ? axes->ref<TrafficRoute>() : engine::Ref<TrafficRoute>();
}

void CarControl::onPhysicsStep() {
    float h = 0, a = 0;
    // A missing route driver is a normal case and selects player input; a missing car is an error.
    if (const TrafficRoute* axes = m_Axes.get()) {
        h = axes->getAxis("Horizontal");
        a = axes->getAxis("Vertical");
    } else {
        const engine::Input& input = engine().service<engine::Input>();
        h = input.getAxis("Horizontal");
        a = input.getAxis("Vertical");
    }
    engine::need(m_Car, "m_Car").Move(a, a, 0, h);
}
