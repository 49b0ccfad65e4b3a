#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]],
                            texture2d<float> _FlareTexture [[texture(0)]],
                            sampler sampler_FlareTexture [[sampler(0)]])
{
    return _FlareTexture.sample(sampler_FlareTexture, in.texcoord) * in.color;
}
