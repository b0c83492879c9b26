/*
 * Passes a tagged trigger entry on to the Gamemanager, hiding the volume first so that the
 * hand-over starts with it inactive.
 */
#include "flow/MyThirdPerson.h"

#include "flow/Gamemanager.h"
#include "platform/core/log.h"
#include "platform/core/scene_error.h"
#include "platform/physics/collider.h"

void MyThirdPerson::onTriggerEnter(engine::Collider& other) {
    engine::SceneObject& entered = other.object();
    if (!entered.compareTag("Finish")) return;
    engine::log::info("1");
    entered.setActive(false);
    engine::need(gameee, "gameee").L1player_Level();
}
