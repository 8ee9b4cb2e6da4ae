#pragma once
// The physics module on Bullet: world, bodies, colliders, joints, queries.
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
