#include "Runtime/Camera/ShadowShaderState.h"

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>

namespace
{
void SetVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (GetBuiltinVectorIndex(name, index))
        device.GetBuiltinValues().vectors[index] = value;
}

void SetMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (GetBuiltinMatrixIndex(name, index))
        device.GetBuiltinValues().matrices[index] = value;
}
} // namespace

Vector4f ComputeShadowCascadeScales(const Matrix4x4f worldToShadow[4])
{
    float s[4];
    for (int i = 0; i < 4; ++i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        s[i] = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0) +
                         m.Get(3, 0) * m.Get(3, 0)) +
               0.000001f;
    }
    return Vector4f(1.0f, s[0] / s[1], s[0] / s[2], s[0] / s[3]);
}

void SetCascadeShaderValues(GfxDevice& device, const Matrix4x4f worldToShadow[4], int32_t cascadeCount,
                            const float splitDistances[5], const Vector4f splitSpheres[4],
                            ShaderPassContext& passContext)
{
    SetMatrix(device, "kavel_WorldToShadow1", worldToShadow[1]);
    SetMatrix(device, "kavel_WorldToShadow2", worldToShadow[2]);
    SetMatrix(device, "kavel_WorldToShadow3", worldToShadow[3]);
    SetVector(device, "_LightSplitsNear",
              Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetVector(device, "_LightSplitsFar",
              Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    const char* const sphereNames[4] = {"kavel_ShadowSplitSpheres0", "kavel_ShadowSplitSpheres1",
                                        "kavel_ShadowSplitSpheres2", "kavel_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetVector(device, sphereNames[i], splitSpheres[i]);
    SetVector(device, "kavel_ShadowSplitSqRadii",
              Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    SetVector(device, "kavel_ShadowCascadeScales", ComputeShadowCascadeScales(worldToShadow));
    if (cascadeCount < 2)
        passContext.m_Keywords.Enable(kKeywordShadowsSingleCascade);
    else
        passContext.m_Keywords.Disable(kKeywordShadowsSingleCascade);
}

bool IsSoftShadowFilterAvailable(int32_t qualityShadows, float qualityShadowDistance)
{
    // The device's first shadow workaround switch leaves the 5x5 filter out.
    return !GetGraphicsCaps().shadowWorkaroundA && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}
