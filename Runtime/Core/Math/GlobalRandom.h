#pragma once

#include <cstdint>

// The process-wide random generator: Marsaglia's xorshift128 state. It is
// seeded once from the wall clock before main runs and never reseeded; the
// script random functions draw from it on the main thread, without a lock.
struct GlobalRandomState
{
    uint32_t x, y, z, w;
};
static_assert(sizeof(GlobalRandomState) == 16);

// x = seed, then y, z, w each the previous word · 1812433253 + 1 (mod 2³²).
// Inline: the particle kernels draw several times per particle.
inline void SeedRandomState(GlobalRandomState& state, uint32_t seed)
{
    const uint32_t kMultiplier = 1812433253u;
    state.x = seed;
    state.y = state.x * kMultiplier + 1;
    state.z = state.y * kMultiplier + 1;
    state.w = state.z * kMultiplier + 1;
}

// One xorshift128 step; returns the new w.
inline uint32_t AdvanceRandomState(GlobalRandomState& state)
{
    const uint32_t s = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ s ^ (s >> 8);
    return state.w;
}

// Seeds the global state from time() (whole seconds, low 32 bits). Runs as a
// static initializer of the program.
void SeedGlobalRandom();
GlobalRandomState& GetGlobalRandom();
