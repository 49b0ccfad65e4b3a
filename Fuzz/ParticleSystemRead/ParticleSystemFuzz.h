#pragma once

// What the particle system read target and its seed maker share: the input
// form, the classes and the transfer flags.
//
// Input: one mode byte; when its tree bit is set, a stored type tree in the
// blob form of serialized-file version 17 (little-endian); then the
// component's bytes.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdint>

constexpr uint32_t kParticleSystemFuzzFlags = kTransferSkipGameObjectReference;
// A stored type tree follows the mode byte.
constexpr uint8_t kParticleSystemFuzzTree = 0x1;
// The stored tree's data is big-endian.
constexpr uint8_t kParticleSystemFuzzBigEndian = 0x2;
constexpr uint32_t kParticleSystemFuzzTreeVersion = 17;

inline void StartParticleSystemFuzzRuntime()
{
    static const bool done = []
    {
        RegisterGameObjectFuzzClasses();
        RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass,
                               &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
        InitializeRegisteredFuzzClasses();
        return true;
    }();
    (void)done;
}
