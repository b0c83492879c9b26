// MyThirdPerson: on the on-foot character. Walking into a volume tagged "Finish" hands the
// level over to driving (Gamemanager::L1player_Level).
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

class Gamemanager;

class MyThirdPerson : public engine::Component {
  public:
    engine::Ref<Gamemanager> gameee;

    void onTriggerEnter(engine::Collider& other) override;
};
