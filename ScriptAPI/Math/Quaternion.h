#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace KavelEngine
{
// Crosses to the engine as the bare record.
struct Quaternion
{
    KV_CLASS(Quaternion);
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(Quaternion) == 16);
} // namespace KavelEngine
