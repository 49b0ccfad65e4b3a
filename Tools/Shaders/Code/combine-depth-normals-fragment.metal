#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4 _ZBufferParams;
    float4x4 kavel_MatrixV;
};

struct Varyings
{
    float4 position [[position]];
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _CameraDepthTexture [[texture(0)]],
                            texture2d<float> _CameraNormalsTexture [[texture(1)]], sampler s0 [[sampler(0)]],
                            sampler s1 [[sampler(1)]])
{
    float depth = _CameraDepthTexture.sample(s0, in.texcoord).r;
    // Background keeps the target's clear.
    if (depth >= 1.0)
        discard_fragment();
    float3 worldNormal = _CameraNormalsTexture.sample(s1, in.texcoord).xyz * 2.0 - 1.0;
    float3 viewNormal = normalize((globals.kavel_MatrixV * float4(worldNormal, 0.0)).xyz);
    // View normal x and y in rg; depth from 0 at the eye to 1 at the far
    // plane in two 8-bit parts in ba.
    float linear = 1.0 / (globals._ZBufferParams.x * depth + globals._ZBufferParams.y);
    float high = floor(linear * 255.0) / 255.0;
    return float4(viewNormal.xy * 0.5 + 0.5, high, (linear - high) * 255.0);
}
