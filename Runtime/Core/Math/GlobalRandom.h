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
void SeedRandomState(GlobalRandomState& state, uint32_t seed);
// One xorshift128 step; returns the new w.
uint32_t AdvanceRandomState(GlobalRandomState& state);

// Seeds the global state from time() (whole seconds, low 32 bits). Runs as a
// static initializer of the program.
void SeedGlobalRandom();
GlobalRandomState& GetGlobalRandom();
