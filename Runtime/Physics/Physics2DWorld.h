#pragma once

// The process's one 2D world and its holder: the world, the static ground
// body that carries every collider without a rigid body, the contact listener
// and filter, and the manager it serves. Main thread only.

#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/PhysicsQuery2D.h"

class IPhysics2D;
class b2Body;
class b2World;

struct Physics2DWorldHolder
{
    IPhysics2D* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;
};

// Builds the holder and a world with gravity (0, -9.81) and its ground body,
// and installs the fixed-step and interpolation hooks.
void CreatePhysics2DWorld();
// Destroys the ground body, the world and the holder; nothing without one.
void DestroyPhysics2DWorld();
// After a scene unload: a world left with nothing but a bare ground body is
// made again with the settings' gravity.
void ResetEmptyPhysics2DWorld();

Physics2DWorldHolder* GetPhysics2DWorldHolder();
IPhysics2D* GetPhysics2DManager();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
// The holder's contact listener; null without a world.
CollisionListener2D* GetPhysics2DCollisionListener();
