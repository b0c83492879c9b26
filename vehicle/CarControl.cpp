#include "vehicle/CarControl.h"

#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/input/input.h"
#include "platform/packages/traffic_car.h"

void CarControl::onCreate() {
    TrafficCar* car = getComponent<TrafficCar>();
    m_Car = car ? car->ref<TrafficCar>() : engine::Ref<TrafficCar>();
}

void CarControl::onPhysicsStep() {
    const engine::Input& input = engine().service<engine::Input>();
    const float h = input.getAxis("Horizontal");
    const float a = input.getAxis("Vertical");
    engine::need(m_Car, "m_Car").Move(a, a, 0, h);
}
