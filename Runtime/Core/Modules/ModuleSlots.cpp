/*
 * Keeps a second group of module pointers behind get and set functions, each null until something
 * is stored. The slots are constant-initialized, so a pointer stored by another file's static
 * initializer is not overwritten later. Nothing here deletes the stored objects.
 */
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/OcclusionCullingInterface.h"

namespace
{
constinit IRaycast* g_Raycast = nullptr;
constinit IAudio* g_Audio = nullptr;
constinit IOcclusionCulling* g_OcclusionCulling = nullptr;
constinit ITerrainManager* g_TerrainManager = nullptr;
constinit IParticleSystem* g_ParticleSystem = nullptr;
} // namespace

IRaycast* GetIRaycast()
{
    return g_Raycast;
}
void SetIRaycast(IRaycast* raycast)
{
    g_Raycast = raycast;
}

ITerrainManager* GetITerrainManager()
{
    return g_TerrainManager;
}
void SetITerrainManager(ITerrainManager* terrain)
{
    g_TerrainManager = terrain;
}

IAudio* GetIAudio()
{
    return g_Audio;
}
void SetIAudio(IAudio* audio)
{
    g_Audio = audio;
}

IOcclusionCulling* GetIOcclusionCulling()
{
    return g_OcclusionCulling;
}
// Declared in OcclusionCullingInterface.h, not in ModuleSlots.h, hence the second include.
void SetIOcclusionCulling(IOcclusionCulling* module)
{
    g_OcclusionCulling = module;
}

// Has no slot behind it, so the answer is null on each call.
IFrameGate* GetIFrameGate()
{
    return nullptr;
}

IParticleSystem* GetIParticleSystem()
{
    return g_ParticleSystem;
}
void SetIParticleSystem(IParticleSystem* particleSystem)
{
    g_ParticleSystem = particleSystem;
}

IVRDevice* GetIVRDevice()
{
    return nullptr;
}
