#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], texture2d<float> _LightBuffer [[texture(0)]],
                            sampler sampler_LightBuffer [[sampler(0)]])
{
    // The LDR light buffer holds 2^-colour.
    float4 encoded = _LightBuffer.sample(sampler_LightBuffer, in.texcoord);
    return float4(-log2(max(encoded.rgb, float3(1.0 / 1024.0))), 1.0);
}
