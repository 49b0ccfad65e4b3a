#include "Runtime/Camera/LightHelpers.h"

#include "Runtime/Camera/LightCulling.h"

float GetRenderModeImportanceBias(int32_t renderMode)
{
    if (renderMode == 1)
        return 1000.0f;
    if (renderMode == 2)
        return -1000.0f;
    return 0.0f;
}

float LightAttenuationCurve(float x)
{
    const float falloff = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64f)
        return falloff;
    if (x > 1.0f)
        return 0.0f;
    return falloff * (1.0f - (x - 0.64f) / 0.36f);
}

Vector4f LightAttenuation4(const Vector4f& squaredDistances, const Vector4f& squaredRanges)
{
    return Vector4f(1.0f / (1.0f + 25.0f * squaredDistances.x / squaredRanges.x),
                    1.0f / (1.0f + 25.0f * squaredDistances.y / squaredRanges.y),
                    1.0f / (1.0f + 25.0f * squaredDistances.z / squaredRanges.z),
                    1.0f / (1.0f + 25.0f * squaredDistances.w / squaredRanges.w));
}

bool IsLightRenderable(const LightData& light)
{
    // Written so that a NaN range or angle does not pass.
    if (light.type == kLightPoint)
        return light.range >= 1e-8f;
    if (light.type == kLightSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}
