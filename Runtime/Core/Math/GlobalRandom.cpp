#include "Runtime/Core/Math/GlobalRandom.h"

#include <ctime>

namespace
{
GlobalRandomState s_GlobalRandom;

// Whoever reads the state links this file, so the seeding comes along with it.
const bool s_GlobalRandomSeeded = []
{
    SeedGlobalRandom();
    return true;
}();
} // namespace

void SeedRandomState(GlobalRandomState& state, uint32_t seed)
{
    const uint32_t kMultiplier = 1812433253u;
    state.x = seed;
    state.y = state.x * kMultiplier + 1;
    state.z = state.y * kMultiplier + 1;
    state.w = state.z * kMultiplier + 1;
}

uint32_t AdvanceRandomState(GlobalRandomState& state)
{
    const uint32_t s = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ s ^ (s >> 8);
    return state.w;
}

void SeedGlobalRandom()
{
    SeedRandomState(s_GlobalRandom, static_cast<uint32_t>(std::time(nullptr)));
}

GlobalRandomState& GetGlobalRandom()
{
    return s_GlobalRandom;
}
