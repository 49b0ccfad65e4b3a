#include "Runtime/Core/Utilities/BarycentricCoordinates.h"

#include <cmath>

namespace
{
// Twice the signed area of the projected triangle (p1, p2, p3).
float ProjectedArea(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, int i, int j)
{
    return (p2[i] - p1[i]) * (p3[j] - p1[j]) - (p3[i] - p1[i]) * (p2[j] - p1[j]);
}
} // namespace

Vector3f CalculateBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);

    // The two axes kept after dropping the dominant one.
    int i, j;
    if (ax >= ay && ax >= az)
    {
        i = 1;
        j = 2;
    }
    else if (ay >= az)
    {
        i = 2;
        j = 0;
    }
    else
    {
        i = 0;
        j = 1;
    }

    const float area = ProjectedArea(a, b, c, i, j);
    const float u = ProjectedArea(p, b, c, i, j) / area;
    const float v = ProjectedArea(a, p, c, i, j) / area;
    return Vector3f(u, v, 1.0f - u - v);
}
