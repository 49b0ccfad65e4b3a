#pragma once

#include "Runtime/Core/Math/GlobalRandom.h"

#include <cstdint>

// The particle system's xorshift128 generator: the global generator's state
// and step, as a value each module and each particle draw keeps of its own.
struct Rand
{
    GlobalRandomState state;

    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }
    void SetSeed(uint32_t seed) { SeedRandomState(state, seed); }
    uint32_t Get() { return AdvanceRandomState(state); }
    float GetFloat() { return RandomToFraction(Get()); }
    uint32_t GetByte() { return RandomToByte(Get()); }

    // The low 23 bits times the float nearest 1/8388607: [0, 1], both ends reached.
    static float RandomToFraction(uint32_t output) { return static_cast<float>(output & 0x7FFFFFu) * 1.1920930e-07f; }
    static uint32_t RandomToByte(uint32_t output) { return (output >> 15) & 0xFFu; }
};

// A particle's own value for one property: the first output of a generator
// seeded with the particle's seed plus the property's constant (wrapping), so
// the value stays the same through the particle's life.
inline uint32_t SeededDraw(uint32_t seed, uint32_t constant)
{
    Rand rand(seed + constant);
    return rand.Get();
}
inline float SeededDrawFraction(uint32_t seed, uint32_t constant)
{
    return Rand::RandomToFraction(SeededDraw(seed, constant));
}
inline uint32_t SeededDrawByte(uint32_t seed, uint32_t constant)
{
    return Rand::RandomToByte(SeededDraw(seed, constant));
}
