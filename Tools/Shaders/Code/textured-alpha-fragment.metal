#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]],
                            texture2d<float> _MainTex [[texture(0)]],
                            sampler sampler_MainTex [[sampler(0)]],
                            texture2d<float> _AlphaTex [[texture(1)]],
                            sampler sampler_AlphaTex [[sampler(1)]])
{
    float4 c = _MainTex.sample(sampler_MainTex, in.texcoord);
    c.a = _AlphaTex.sample(sampler_AlphaTex, in.texcoord).r;
    return c * in.color;
}
