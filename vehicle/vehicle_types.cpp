#include "vehicle/vehicle_types.h"

void registerVehicleTypes(engine::TypeRegistry&) {}
