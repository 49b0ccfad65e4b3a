#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
struct Vector3;

// Random numbers from the engine's one generator; scripts cannot seed it.
struct Random : srt::Object
{
    KV_CLASS(Random);
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static float get_value();
    static Vector3 get_insideUnitSphere();
};
} // namespace KavelEngine
