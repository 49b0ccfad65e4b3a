#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <type_traits>

struct TrailVertex
{
    Vector3f position; // world space
    ColorRGBA32 color;
    float u; // 0 at the first point, 1 at the last
    float v; // 1 on the first vertex of a pair, 0 on the second
};
static_assert(sizeof(TrailVertex) == 24 && std::is_standard_layout_v<TrailVertex>);

struct TrailStripParams
{
    TrailVertex* vertices;       // room for 2 × point count
    MinMaxAABB* bounds;          // initialised by the caller, extended here
    ColorRGBA32 gradientKeys[5]; // at t = 0, 0.25, 0.5, 0.75 and 1
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    float startWidth;
    float endWidth;
    uint8_t useGradient;
};

// A camera-facing strip, two vertices per point offset sideways by half the
// width there. Returns the number of vertices written: 2 × count, or 0 for
// fewer than two points (a lone point has no direction).
int BuildTrailStrip(const TrailStripParams& params, const Vector3f* points, int count);

// The five keys sampled at position = t × 262143: key position >> 16 blended
// towards the next by bits 8-15 of position.
ColorRGBA32 SamplePackedGradient(const ColorRGBA32 keys[5], uint32_t position);
