#include "flow/flow_types.h"

void registerFlowTypes(engine::TypeRegistry&) {}
