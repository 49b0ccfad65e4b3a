#pragma once

// The second block of module interface slots, with the conventions of
// ModuleInterfaces.h: null until the module's start-up stores its
// implementation, null again after its shutdown. Terrain, occlusion culling,
// the frame gate and the VR device have no module in this program: their
// slots stay empty and callers take their no-module paths.

class IRaycast;
class ITerrainManager;
class IAudio;
class IOcclusionCulling;
class IFrameGate;
class IParticleSystem;
class IVRDevice;

IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);

ITerrainManager* GetITerrainManager();
// None is registered in this program; tests install one of their own.
void SetITerrainManager(ITerrainManager* terrain);

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);

IOcclusionCulling* GetIOcclusionCulling();

// Asked by the player loop once per frame, before the time update, whether
// the frame's time may advance; empty means it always does.
IFrameGate* GetIFrameGate();

IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* particleSystem);

IVRDevice* GetIVRDevice();
