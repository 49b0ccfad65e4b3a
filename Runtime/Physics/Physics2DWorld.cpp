/*
 * Owns the single 2D world through g_Holder; the accessors read from it and answer null while no
 * holder exists. The world keeps pointers to the listener and filter inside the holder, so the
 * holder has to outlive the world. The two loop hooks ask for the 2D module on each call and do
 * nothing without one. A reset swaps the world and its ground body inside the same holder:
 * pointers to these two go stale, while the listener's address stays the same.
 */
#include "Runtime/Physics/Physics2DWorld.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <new>

namespace
{
Physics2DWorldHolder* g_Holder = nullptr;

void FixedUpdate2DHook(int32_t)
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->FixedUpdate();
}

void InterpolatePoses2DHook(int32_t)
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->InterpolatePoses();
}

void MakeWorld(Physics2DWorldHolder& holder, const b2Vec2& gravity)
{
    holder.world =
        new (MallocWithLabel(sizeof(b2World), alignof(b2World), kMemPhysics, 0, nullptr, 0)) b2World(gravity);
    holder.world->SetContactListener(&holder.listener);
    holder.world->SetContactFilter(&holder.filter);
    const b2BodyDef ground;
    holder.groundBody = holder.world->CreateBody(&ground);
}

void DestroyWorld(Physics2DWorldHolder& holder)
{
    if (holder.world == nullptr)
        return;
    // Destroying the ground body ends its contacts, which can still reach the listener, so this
    // happens before the holder goes.
    holder.world->DestroyBody(holder.groundBody);
    holder.groundBody = nullptr;
    // Placement new took this memory from the engine's allocator, so the destructor runs by hand
    // and the block goes back under the same label.
    holder.world->~b2World();
    FreeWithLabel(holder.world, kMemPhysics);
    holder.world = nullptr;
}
} // namespace

void CreatePhysics2DWorld()
{
    if (g_Holder != nullptr)
        return;
    g_Holder =
        new (MallocWithLabel(sizeof(Physics2DWorldHolder), alignof(Physics2DWorldHolder), kMemPhysics, 0, nullptr, 0))
            Physics2DWorldHolder();
    g_Holder->manager = GetIPhysics2D();
    MakeWorld(*g_Holder, b2Vec2(0.0f, -9.81f));

    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.slots[kLoopHookPhysics2DSimulate] = &FixedUpdate2DHook;
    hooks.slots[kLoopHookPhysics2DPostSimulation] = &InterpolatePoses2DHook;
}

void DestroyPhysics2DWorld()
{
    if (g_Holder == nullptr)
        return;
    DestroyWorld(*g_Holder);
    g_Holder->manager = nullptr;
    g_Holder->~Physics2DWorldHolder();
    FreeWithLabel(g_Holder, kMemPhysics);
    g_Holder = nullptr;
}

void ResetEmptyPhysics2DWorld()
{
    if (g_Holder == nullptr || g_Holder->world == nullptr)
        return;
    const b2World& world = *g_Holder->world;
    const b2Body& ground = *g_Holder->groundBody;
    // The ground body counts too: an empty world reports 1 body, and 2 means a rigid body is left.
    // Colliders without a rigid body are fixtures of the ground body, so the count alone would
    // miss them.
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || ground.GetFixtureList() != nullptr ||
        ground.GetJointList() != nullptr)
        return;
    b2Vec2 gravity(0.0f, -9.81f);
    if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        gravity.Set(settings->m_Gravity.x, settings->m_Gravity.y);
    DestroyWorld(*g_Holder);
    MakeWorld(*g_Holder, gravity);
}

Physics2DWorldHolder* GetPhysics2DWorldHolder()
{
    return g_Holder;
}

IPhysics2D* GetPhysics2DManager()
{
    return g_Holder != nullptr ? g_Holder->manager : nullptr;
}

b2World* GetPhysics2DWorld()
{
    return g_Holder != nullptr ? g_Holder->world : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return g_Holder != nullptr ? g_Holder->groundBody : nullptr;
}

CollisionListener2D* GetPhysics2DCollisionListener()
{
    return g_Holder != nullptr ? &g_Holder->listener : nullptr;
}
