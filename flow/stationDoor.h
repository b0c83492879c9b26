// stationDoor: the station prop. A "Finish" collider arriving stops the four walking
// prisoners, changes their animation and plays the station scene (Dealy0); a "stationdoor"
// collider opens the door (the animator on the station's child 0).
//
// prisoners: 0..3 walk with a WaypointMover (0 and 1 also have an Animator with "walk",
// 2 an Animator); 4, 5, 6 are props hidden or shown by the scene. At least 7 entries.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class stationDoor : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SceneObject>> prisoners;
    engine::Ref<engine::SceneObject> completePanel;
    engine::Ref<engine::SceneObject> inst;

    void onTriggerEnter(engine::Collider& other) override;
    engine::Routine Dealy0();
};
