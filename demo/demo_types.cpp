/*
 * Registers DemoDriver with the type registry under string names, covering its references, tuning
 * values and two operations.
 */
#include "demo/demo_types.h"

#include "demo/DemoDriver.h"
#include "flow/Gamemanager.h"
#include "platform/core/registry_builder.h"

void registerDemoTypes(engine::TypeRegistry& registry) {
    using D = DemoDriver;
    // demoMode is static, so it is not among the fields; the two operations are its entry points
    // here. The strings do not follow a renamed C++ member.
    engine::registerType<D>(registry, "DemoDriver")
        .field("game", &D::game)
        .field("buttons", &D::buttons)
        .field("nextButtons", &D::nextButtons)
        .field("pressNext", &D::pressNext)
        .field("pressDelay", &D::pressDelay)
        .field("cruiseSpeed", &D::cruiseSpeed)
        .field("cornerSpeed", &D::cornerSpeed)
        .field("cornerGrip", &D::cornerGrip)
        .field("braking", &D::braking)
        .field("lookAhead", &D::lookAhead)
        .field("steerAngle", &D::steerAngle)
        .field("walkReach", &D::walkReach)
        .op("StartDemo", &D::StartDemo)
        .op("StopDemo", &D::StopDemo);
}
