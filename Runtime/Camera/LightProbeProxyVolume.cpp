/*
 * Turns a volume's settings and box into a probe grid, and grid cells into positions and texels.
 * ComputeProxyVolumeResolution() fixes the cell counts, ComputeProxyVolumeSamplingBox() needs
 * those counts to fit the box, and ProxyVolumeCellPosition() takes both to place a cell. The
 * functions work on their arguments alone and keep no state, so jobs on several threads can call
 * them.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Within 1..32, NaN counting as 1.
float ClampGridValue(float value)
{
    // Negated so that NaN, which fails the comparison, lands here; value < 1.0f would let it
    // through to the integer conversion.
    if (!(value >= 1.0f))
        return 1.0f;
    return std::min(value, float(kMaxProxyVolumeResolution));
}
} // namespace

int32_t ClosestPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return 1;
    int32_t lower = 1;
    while (lower * 2 <= value)
        lower *= 2;
    const int32_t higher = lower * 2;
    if (lower == value)
        return value;
    // 6 is 2 away from both 4 and 8 and gives 8; 5 is nearer to 4 and gives 4.
    return value - lower < higher - value ? lower : higher;
}

void ComputeProxyVolumeResolution(const LightProbeProxyVolumeSettings& settings, const Vector3f& boxSize,
                                  int32_t resolution[3])
{
    if (settings.resolutionMode != 0)
    {
        for (int axis = 0; axis < 3; ++axis)
            resolution[axis] = std::clamp(settings.customResolution[axis], 1, kMaxProxyVolumeResolution);
        return;
    }
    const float density = std::clamp(settings.probeDensity, 0.01f, 1.0f);
    const float size[3] = {boxSize.x, boxSize.y, boxSize.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A side of 10 at density 0.5 gives 5.0, which ends as 4 cells.
        const float cells = ClampGridValue(size[axis] * density);
        resolution[axis] = std::min(ClosestPowerOfTwo(int32_t(cells + 0.5f)), kMaxProxyVolumeResolution);
    }
}

AABB ComputeProxyVolumeSamplingBox(const AABB& bounds, const int32_t resolution[3], int32_t probePositionMode)
{
    AABB box = bounds;
    if (probePositionMode != kProxyVolumeProbesOnCorners)
        return box;
    float* extents[3] = {&box.m_Extent.x, &box.m_Extent.y, &box.m_Extent.z};
    // With 4 cells an extent of 3 becomes 4, so cells are 2 wide and the outer centres sit at -3
    // and 3. A single cell is left out, as n - 1 would be zero.
    for (int axis = 0; axis < 3; ++axis)
        if (resolution[axis] > 1)
            *extents[axis] *= float(resolution[axis]) / float(resolution[axis] - 1);
    return box;
}

Vector3f ProxyVolumeCellPosition(const AABB& samplingBox, const int32_t resolution[3], int32_t x, int32_t y, int32_t z)
{
    const Vector3f minimum = samplingBox.m_Center - samplingBox.m_Extent;
    const Vector3f size = samplingBox.m_Extent * 2.0f;
    return Vector3f(minimum.x + (float(x) + 0.5f) * size.x / float(resolution[0]),
                    minimum.y + (float(y) + 0.5f) * size.y / float(resolution[1]),
                    minimum.z + (float(z) + 0.5f) * size.z / float(resolution[2]));
}

void PackProxyVolumeTexel(const float c[9], bool argbFloatTexture, float texel[4])
{
    if (argbFloatTexture)
    {
        texel[0] = c[3];
        texel[1] = c[1];
        texel[2] = c[2];
        texel[3] = c[0] - c[6];
    }
    else
    {
        texel[0] = c[0] - c[6];
        texel[1] = c[3];
        texel[2] = c[1];
        texel[3] = c[2];
    }
}

bool IsProxyVolumeSupported(const GraphicsCaps& caps)
{
    return caps.has3DTextures &&
           (caps.textureFormatSupported[kTexFormatARGBFloat] || caps.textureFormatSupported[kTexFormatRGBAFloat]) &&
           caps.shaderLevel >= 40;
}
