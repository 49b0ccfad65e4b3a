#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float2 texcoord;
    float2 clip;
    float4 previousNear;
    float4 previousDepth;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], texture2d<float> _CameraDepthTexture [[texture(0)]],
                            sampler s0 [[sampler(0)]])
{
    float depth = _CameraDepthTexture.sample(s0, in.texcoord).r;
    float4 previous = in.previousNear + depth * in.previousDepth;
    // Screen-space (0..1) movement since the last frame.
    return float4((in.clip - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
