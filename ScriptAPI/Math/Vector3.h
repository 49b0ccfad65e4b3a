#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace KavelEngine
{
// Crosses to the engine as the bare record.
struct Vector3
{
    KV_CLASS(Vector3);
    float x;
    float y;
    float z;
};
static_assert(sizeof(Vector3) == 12);
} // namespace KavelEngine
