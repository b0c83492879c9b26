/*
 * Sorts arriving colliders by tag: one tag halts the prisoners and hands over to a timed routine,
 * the other enables a door's animator. Entries and components are reached through checked helpers,
 * so a missing one throws and ends that step with the earlier changes already made. The routine
 * carries on with the same prisoners list that the trigger has just changed.
 */
#include "flow/stationDoor.h"

#include "flow/scene_access.h"
#include "platform/anim/animator.h"
#include "platform/packages/waypoint_mover.h"
#include "platform/physics/collider.h"

void stationDoor::onTriggerEnter(engine::Collider& other) {
    const std::string& tag = other.object().tag();
    if (tag == "Finish") {
        for (int i = 0; i < 4; ++i)
            flow::componentOf<WaypointMover>(flow::entry(prisoners, i, "prisoners"), "prisoners",
                                             "WaypointMover")
                .movementSpeed = 0;
        for (int i = 0; i < 2; ++i)
            flow::componentOf<engine::Animator>(flow::entry(prisoners, i, "prisoners"), "prisoners",
                                                "Animator")
                .setBool("walk", true);
        flow::componentOf<engine::Animator>(flow::entry(prisoners, 2, "prisoners"), "prisoners",
                                            "Animator")
            .setEnabled(false);
        flow::setShown(prisoners, 6, "prisoners", false);
        startRoutine(Dealy0());
    } else if (tag == "stationdoor") {
        engine::SceneObject& door = flow::childAt(object(), 0, "station door (child 0)");
        flow::componentOf<engine::Animator>(door, "station door (child 0)", "Animator")
            .setEnabled(true);
    }
}

engine::Routine stationDoor::Dealy0() {
    // Times add up from the start of the routine: the props change at 1 s and completePanel
    // appears at 1 + 10 = 11 s.
    co_await engine::WaitSeconds{1};
    flow::setShown(prisoners, 4, "prisoners", false);
    flow::setShown(prisoners, 5, "prisoners", true);
    flow::setShown(inst, "inst", true);
    co_await engine::WaitSeconds{10};
    flow::setShown(completePanel, "completePanel", true);
}
