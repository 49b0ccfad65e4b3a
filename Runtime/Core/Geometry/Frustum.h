#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

// Frustum corner sets are in ring order (see GetMinMaxAABBCorners), the near
// face (clip z = -1) first.

// The clip-space cube's corners through clipToWorld, divided by w; a corner
// whose |w| <= 0.0000001 becomes (0, 0, 0).
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);
// The part of the frustum between two fractions of the way from near to far.
void GetFrustumSlice(const Vector3f corners[8], Vector3f out[8], float nearFraction, float farFraction);
// A sphere around a slice from GetFrustumSlice: around the far diagonal when
// that holds the near pair, around the near pair when that holds the far one,
// else the sphere through corners 0, 3, 5 and 7.
void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
// out[0] the apex (m's translation), out[1..4] the base corners at distance
// along m's z axis, half-size distance / cotangent.
void GetPyramidCorners(const Matrix4x4f& m, float distance, float cotangent, Vector3f out[5]);

// Clips a convex polygon of count vertices against plane (outside: signed
// distance < 0). At most outCapacity vertices are written to out; when cut is
// given, the crossing points are also appended there (cutCount grows, up to
// cutCapacity). Returns the number of vertices written; fewer than 3 input
// vertices give 0.
int ClipPolygonAgainstPlane(const Vector3f* in, int count, const Plane& plane, Vector3f* out, int outCapacity,
                            Vector3f* cut = nullptr, int* cutCount = nullptr, int cutCapacity = 0);

// Grows bounds (never resets it) by the projected vertices of the polygons
// clipped against clipPlane, then limits x and y to [-1, 1]. The polygons are
// one vertex array with one byte of vertex count per polygon.
void CalculateProjectedBounds(const Vector3f* vertices, const uint8_t* polygonVertexCounts, int polygonCount,
                              const Plane& clipPlane, const Matrix4x4f& projection, MinMaxAABB& bounds);

// The part of the frustum inside box, plus each of its points pushed along
// -direction to where it leaves the box; appended to out.
void CalculateFrustumBoxHull(const Vector3f frustumCorners[8], const Vector3f& direction, const MinMaxAABB& box,
                             dynamic_array<Vector3f>& out);
