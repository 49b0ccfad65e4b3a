#pragma once

#include "Runtime/Core/Math/Matrix3x4.h"

#include <cstdint>

// One cell of the light-probe mesh. An inner cell has four probes; an outer
// cell, beyond the probes' hull, has the three probes of a hull face and a
// negative fourth index (-1: its projection polynomial is cubic, any other
// negative value: quadratic).
struct Tetrahedron
{
    int32_t indices[4];
    // The cell across the face opposite each corner.
    int32_t neighbors[4];
    // Inner cell: the left 3x3 block maps the offset from corner 3 to the
    // weights of corners 0-2. Outer cell: the polynomial's coefficients as
    // affine functions of the point.
    Matrix3x4f matrix;
};
static_assert(sizeof(Tetrahedron) == 80);

// The one baked light whose occlusion a probe keeps.
struct LightProbeOcclusion
{
    int32_t m_BakedLightIndex = -2;
    float m_Occlusion = 1.0f;
};
static_assert(sizeof(LightProbeOcclusion) == 8);
