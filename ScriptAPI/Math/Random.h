/*
 * Declares the random helpers of script code, all static and without an instance to create.
 */
#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
// Declarations suffice for return types here; code that calls a method returning one needs the
// full type.
struct Vector3;
struct Color;

// Random numbers from the engine's one generator; scripts cannot seed it.
struct Random : srt::Object
{
    KV_CLASS(Random);
    // The argument types pick the overload; mixing an int with a float is ambiguous.
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static float get_value();
    static Vector3 get_insideUnitSphere();
    static Color ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                          float valueMax);
    static Color ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                          float valueMax, float alphaMin, float alphaMax);
};
} // namespace KavelEngine
