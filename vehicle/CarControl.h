// CarControl: feeds the named axes "Vertical" and "Horizontal" to the traffic package's car
// on the same object, once per physics step. The vertical value goes in as both throttle and
// foot brake: the traffic car takes only the positive part of the one and the negative part
// of the other.
//
// The axes come from the traffic package's virtual axes: a car that carries the package's
// route driver (TrafficRoute) has its own layer, which the driver writes every physics step;
// any other car reads the player's input axes.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

class TrafficCar;
class TrafficRoute;

class CarControl : public engine::Component {
  public:
    void onCreate() override;
    void onPhysicsStep() override;

  private:
    engine::Ref<TrafficCar> m_Car;
    engine::Ref<TrafficRoute> m_Axes;  // the car's own virtual axes, when it has them
};
