#pragma once

// The records the particle collision and trigger modules hand to the physics
// worlds' particle services: a swept particle move, the hit it found, and an
// inside-a-collider test.

#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

struct ParticleRay
{
    // The position within the query window.
    int32_t slotIndex;
    Vector3f start;
    Vector3f end;
    float radius;
};

struct ParticleRayHit
{
    int32_t slotIndex;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    // The collider's rigid body, or the collider itself when it has none.
    int32_t bodyInstanceID;
};

struct ParticleTriggerTest
{
    int32_t particleIndex;
    Vector3f previousPosition;
    Vector3f position;
    float radius;
    // Set by the physics service, never cleared by it.
    uint8_t inside;
};
