#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]],
                            texture2d<float> _HaloFalloff [[texture(0)]],
                            sampler sampler_HaloFalloff [[sampler(0)]])
{
    return _HaloFalloff.sample(sampler_HaloFalloff, in.texcoord).a * in.color;
}
