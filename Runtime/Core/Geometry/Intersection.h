#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

// A box by its corners, widened on every axis by margin.
struct MinMaxAABBWithMargin
{
    Vector3f min;
    Vector3f max;
    float margin;
};

// Boxes. Touching boxes overlap only in the inclusive tests.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// True as soon as one list entry overlaps the box (inclusive); false for count 0.
bool IntersectBoxAnyAABB(const MinMaxAABBWithMargin& box, const AABB* list, int count);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap of a and b, when they overlap; out is untouched otherwise.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

// Spheres are (centre, radius). Strictly closer than the radius.
bool IntersectAABBSphere(const AABB& box, const Vector4f& sphere);
// The box in local space under m (its local-to-world matrix), the sphere in
// world space; kind is m's TransformScaleKind as a bit set.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int kind, const Vector4f& sphere);

// Planes. A box is outside a plane when even its most positive corner is
// behind it. count <= 0 passes.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// Only the planes whose bit is set in mask are tested; mask 0 passes.
bool IntersectAABBFrustumMasked(const AABB& box, const Plane* planes, uint32_t mask);
// Writes ceil(count / 4) blocks, filling a last partial block with the last
// plane; returns count rounded up to a multiple of 4.
int PrepareOptimizedPlanes(const Plane* planes, int count, PlaneBlock4* out);
// The tests of IntersectAABBPlaneBounds four planes at a time.
bool IntersectAABBPlaneBlocks(const AABB& box, const PlaneBlock4* blocks, int paddedCount);
bool IntersectSpherePlaneBlocks(const Vector4f& sphere, const PlaneBlock4* blocks, int paddedCount);
// The distance to the nearest plane that p is behind; 0 when p is inside all.
float DistanceToNearestOutsidePlane(const Vector3f& p, const Plane* planes, int count);

// Rays, segments and triangles. Near-parallel cases (within 0.000001) miss.
// t is stored whenever the ray is not parallel, also when the hit is behind.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& hit);
// Möller-Trumbore; hits on edges and vertices count.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
