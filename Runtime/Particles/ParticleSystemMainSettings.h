#pragma once

#include "Runtime/Particles/MinMaxCurve.h"

#include <cstdint>

// How the transform's scale reaches a particle system.
enum ParticleSystemScalingMode : int32_t
{
    kParticleScalingWholeHierarchy = 0,
    kParticleScalingOwnLocal = 1,
    kParticleScalingShapeOnly = 2,
};

// Duration, looping, start delay, speed, seed and space of one particle
// system. Serialized inline in the system's own node and validated after
// every transfer.
struct ParticleSystemMainSettings
{
    MinMaxCurve startDelay;
    float lengthInSec;
    float speed;
    int32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool moveWithTransform;
    int32_t scalingMode;

    ParticleSystemMainSettings();

    // Clamps the duration, the start delay and the speed; a looping,
    // prewarmed system gets no start delay.
    void CheckConsistency();

    // The fields under the enclosing system's node; converting reads of
    // older data follow that node's stored version. Instantiated for every
    // transfer kind.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
