#pragma once

// The grid arithmetic of light-probe proxy volumes: how a volume's settings
// and box size give its grid resolution, where its probes sit, and how the
// spherical-harmonics coefficients of one colour channel pack into a texel.

#include "Runtime/Core/Geometry/AABB.h"

#include <cmath>
#include <cstdint>

struct GraphicsCaps;

enum ProxyVolumeBoundingBoxMode : int32_t
{
    kProxyVolumeBoundsAutomaticLocal = 0,
    kProxyVolumeBoundsAutomaticWorld = 1,
    kProxyVolumeBoundsCustom = 2,
};

enum ProxyVolumeProbePositionMode : int32_t
{
    kProxyVolumeProbesOnCorners = 0,
    kProxyVolumeProbesOnCentres = 1,
};

// Grid sizes stay within this per axis.
constexpr int32_t kMaxProxyVolumeResolution = 32;

struct LightProbeProxyVolumeSettings
{
    int32_t boundingBoxMode = kProxyVolumeBoundsAutomaticLocal;
    int32_t resolutionMode = 0; // 0 automatic, otherwise custom
    int32_t refreshMode = 0;    // 0 automatic, 1 every frame, others when asked
    int32_t customResolution[3] = {1, 1, 1};
    float probeDensity = 1.0f; // probes per unit
    int32_t probePositionMode = kProxyVolumeProbesOnCorners;
    // Infinite until set; the first update of a custom box takes the
    // automatic box then.
    Vector3f customBoxSize = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f customBoxOrigin = Vector3f(0, 0, 0);
};

// The power of two nearest to value (at least 1); a tie takes the higher.
int32_t ClosestPowerOfTwo(int32_t value);

// The grid resolution for a box of boxSize (already scaled to world size).
// Every axis is kept within 1..32 before it is turned into an integer, so a
// damaged setting or an unbounded box still gives a usable grid.
void ComputeProxyVolumeResolution(const LightProbeProxyVolumeSettings& settings, const Vector3f& boxSize,
                                  int32_t resolution[3]);

// The box the probes are placed in: with probes on the cell corners the
// extents grow by n / (n - 1) on every axis with n > 1, so that the outer
// probes lie on the faces of bounds.
AABB ComputeProxyVolumeSamplingBox(const AABB& bounds, const int32_t resolution[3], int32_t probePositionMode);

// The probe position of cell (x, y, z) in the sampling box.
Vector3f ProxyVolumeCellPosition(const AABB& samplingBox, const int32_t resolution[3], int32_t x, int32_t y, int32_t z);

// One colour channel's coefficients c0..c8 as one four-float texel:
// (c3, c1, c2, c0 - c6) where the device takes 32-bit float ARGB textures,
// else (c0 - c6, c3, c1, c2).
void PackProxyVolumeTexel(const float coefficients[9], bool argbFloatTexture, float texel[4]);

// 3D textures, 32-bit float ARGB or RGBA textures, and shader level 40.
bool IsProxyVolumeSupported(const GraphicsCaps& caps);
