#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <cstddef>

// Every member has the same size and the members follow one another, so a
// member's position is its offset divided by that size.
static_assert(sizeof(GlobalCallbacks) == GlobalCallbacks::kMemberCount * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbacks, playerPause) == 23 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbacks, rendererTypeCallbacks) == 34 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbacks, logMessage) == 44 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbacks, gfxDeviceEvent) == 47 * sizeof(CallbackArray<>));

namespace
{
// Constant-initialized: all counts zero before any static constructor runs.
constinit GlobalCallbacks g_GlobalCallbacks;
} // namespace

GlobalCallbacks& GlobalCallbacks::Get()
{
    return g_GlobalCallbacks;
}
