#pragma once

// The storage records of vectors and transforms in blob memory. The math on
// them belongs to the runtime.

namespace kinetra
{

struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// A 3-vector in a four-float slot; the fourth float is never transferred.
struct alignas(16) float3
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Translation, rotation quaternion (x, y, z, w), scale; identity on creation.
struct alignas(16) xform
{
    float3 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float3 s{1, 1, 1, 1};
};

struct Vector2f
{
    float x = 0, y = 0;
};

static_assert(sizeof(float4) == 16 && alignof(float4) == 16);
static_assert(sizeof(float3) == 16 && alignof(float3) == 16);
static_assert(sizeof(xform) == 48 && alignof(xform) == 16);
static_assert(sizeof(Vector2f) == 8 && alignof(Vector2f) == 4);

} // namespace kinetra
