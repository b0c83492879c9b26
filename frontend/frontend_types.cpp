#include "frontend/frontend_types.h"

void registerFrontendTypes(engine::TypeRegistry&) {}
