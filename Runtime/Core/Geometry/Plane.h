#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <type_traits>

// A normal and a distance: the signed distance of p is n·p + d, and p is
// inside (in front) when that is >= 0.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16 && std::is_standard_layout_v<Plane> && std::is_trivial_v<Plane>);

// Four planes transposed for four-wide tests: the normals' x, then y, then z,
// then the distances.
struct alignas(16) PlaneBlock4
{
    float normalX[4];
    float normalY[4];
    float normalZ[4];
    float distance[4];
};
static_assert(sizeof(PlaneBlock4) == 64 && std::is_standard_layout_v<PlaneBlock4>);
