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

void SeedGlobalRandom()
{
    SeedRandomState(s_GlobalRandom, static_cast<uint32_t>(std::time(nullptr)));
}

GlobalRandomState& GetGlobalRandom()
{
    return s_GlobalRandom;
}
