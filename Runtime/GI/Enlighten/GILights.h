#pragma once

// Realtime lights for the lighting kit: which lights take part, the content
// hash that is a light's id in the kit, and the kit's light record. Main
// thread only.

#include "Platform/LightingKit/LightingKit.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

#include "Runtime/Core/Utilities/Hash.h"

// One step of a SpookyHash128 chain: the value's bytes with the hash so far
// as the two seeds.
template <class T> void ChainGIHash(Hash128& hash, const T& value)
{
    SpookyHash128(&value, sizeof(value), &hash.u64[0], &hash.u64[1]);
}

class LightManager;
struct LightData;

// What the GI feed reads of one light. Type: 0 spot, 1 directional, 2 point,
// 3 area; colour as the user set it (gamma); the matrix is local to world,
// column-major, translation in the last column.
struct GILight
{
    GILight() { worldMatrix.SetIdentity(); }

    int32_t instanceID = 0;
    bool persistent = false;
    bool enabled = true;
    bool activeInHierarchy = true;
    int32_t type = 2;
    ColorRGBA color{1, 1, 1, 1};
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    float range = 10.0f;
    float areaRange = 0.0f;
    float spotAngle = 30.0f;
    uint32_t lightmappingMode = 4;
    int32_t shadowType = 0;
    Matrix4x4f worldMatrix;
};

// A registry entry as the GI feed sees it: the registry holds enabled lights
// of active objects and no asset lights; its colour is linear and is taken
// back to the user's gamma colour; bounce intensity 1.
GILight MakeGILight(const LightData& data);

// Appends the lights that pass (not persistent, enabled, active; mode 2 for
// area lights, else the lightmapping mode, with (mode & mask) == mode unless
// includeAll). Returns the number appended.
size_t EnumerateGILights(const std::vector<GILight>& lights, std::vector<GILight>& out, uint32_t modeMask,
                         bool includeAll);
// The registry's lights (none without a registry).
size_t EnumerateGILights(const LightManager* registry, std::vector<GILight>& out, uint32_t modeMask, bool includeAll);

Hash128 ComputeGILightHash(const GILight& light);
// Each of the 16 floats as truncate(v * 1000 + 0.5), the 64 bytes hashed
// from seeds 0, 0.
Hash128 HashMatrixQuantized(const Matrix4x4f& matrix);

Vector4f GetGILightDirection(const GILight& light);
Vector4f GetGILightColor(const GILight& light);
// -1 for area lights and unknown types.
int32_t GetGIKitLightType(int32_t type);

// The kit's falloff table of point and spot lights.
void FillGILightFalloff(float table[Enlighten::kFalloffTableSize]);

struct RealtimeLightEntry
{
    Hash128 hash{};
    int32_t instanceID = 0;
};

// False without a manager, with bounce intensity 0 or without a kit type;
// otherwise the kit adds or replaces the light with the entry's hash as id.
bool SendGILightToUpdateManager(const RealtimeLightEntry& entry, const GILight& light,
                                Enlighten::MultithreadCpuUpdateManager* manager, const float* falloff);
