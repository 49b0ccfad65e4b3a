#include <metal_stdlib>
using namespace metal;

// Opening parts of the programs that shade stored pixels from a light volume
// or quad: a pixel's view ray, scaled to the depth stored under it, gives its
// position.
struct Varyings
{
    float4 position [[position]];
    float4 clip;
    float3 ray;
};

float2 ScreenUV(Varyings in)
{
    return in.clip.xy / in.clip.w * 0.5 + 0.5;
}

float3 StoredWorldPosition(Varyings in, float storedDepth, float4 zBufferParams, float4x4 viewToWorld)
{
    float eyeDepth = 1.0 / (zBufferParams.z * storedDepth + zBufferParams.w);
    float3 viewPos = float3(in.ray.xy * (eyeDepth / max(abs(in.ray.z), 1e-6)), -eyeDepth);
    return (viewToWorld * float4(viewPos, 1.0)).xyz;
}

// How much of the light reaches the point, and the direction towards it.
float LightAttenuation(float3 worldPos, float4x4 worldToLight, float4 lightPos, float4 lightDir,
                       texture2d<float> attenuationTable, sampler attenuationSampler, texture2d<float> cookie,
                       sampler cookieSampler, thread float3& toLight)
{
    // The light matrix tells the kinds apart: a directional light's has no
    // depth row, a spot light's a projective last row.
    float4x4 m = worldToLight;
    float4 depthRow = float4(m[0][2], m[1][2], m[2][2], m[3][2]);
    float4 lastRow = float4(m[0][3], m[1][3], m[2][3], m[3][3]);
    toLight = -lightDir.xyz;
    if (dot(depthRow, depthRow) == 0.0)
        return 1.0;
    float3 offset = lightPos.xyz - worldPos;
    float distance2 = dot(offset, offset);
    float reach = distance2 * lightPos.w;
    toLight = offset * rsqrt(max(distance2, 1e-12));
    float attenuation = reach < 1.0 ? attenuationTable.sample(attenuationSampler, float2(reach, 0.5)).r : 0.0;
    if (any(lastRow != float4(0.0, 0.0, 0.0, 1.0)))
    {
        float4 projected = m * float4(worldPos, 1.0);
        attenuation *= projected.w > 0.0 ? cookie.sample(cookieSampler, projected.xy / projected.w).a : 0.0;
    }
    return attenuation;
}
