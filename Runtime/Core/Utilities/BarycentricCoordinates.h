#pragma once

#include "Runtime/Core/Math/Vector3.h"

// The weights (u, v, w) of the corners a, b and c for a point p in the
// triangle's own plane: p = u·a + v·b + w·c with u + v + w = 1. The triangle
// is projected onto the coordinate plane that drops the axis of the normal's
// largest component (ties drop x, then y), and u and v are ratios of signed
// projected areas, so points outside the triangle get negative weights.
// A degenerate triangle (zero area) gives non-finite weights.
Vector3f CalculateBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);
