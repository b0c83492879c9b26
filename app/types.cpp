/*
 * Fills one type registry with the component types of the engine modules, then those of the
 * packages and the game folders, so that scenes can use them.
 */
#include "app/types.h"

#include "arcade/arcade_types.h"
#include "demo/demo_types.h"
#include "flow/flow_types.h"
#include "frontend/frontend_types.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_types.h"
#include "platform/core/registry.h"
#include "platform/input/input_types.h"
#include "platform/packages/packages_types.h"
#include "platform/physics/physics_types.h"
#include "platform/render/render_types.h"
#include "platform/ui/ui_types.h"
#include "settings/settings_types.h"
#include "vehicle/vehicle_types.h"

namespace app {

// Keeps no state of its own: each call works only on the registry it is given, so a session with a
// fresh registry needs its own call.
void registerAllTypes(engine::TypeRegistry& r) {
    // Engine modules first: game types may inherit the descriptors of engine base classes.
    engine::registerInputTypes(r);
    engine::registerRenderTypes(r);
    engine::registerUiTypes(r);
    engine::registerAudioTypes(r);
    engine::registerAnimTypes(r);
    engine::registerPhysicsTypes(r);
    registerPackageTypes(r);
    registerFlowTypes(r);
    registerFrontendTypes(r);
    registerVehicleTypes(r);
    registerArcadeTypes(r);
    registerSettingsTypes(r);
    registerDemoTypes(r);
}

}  // namespace app
