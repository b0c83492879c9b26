// The physics module in one include: bodies, colliders, wheels and the world service.
#pragma once

#include "platform/physics/collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
