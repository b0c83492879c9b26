#include "arcade/arcade_types.h"

void registerArcadeTypes(engine::TypeRegistry&) {}
