#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float2 texcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]],
                            texture2d<float> _MainTex [[texture(0)]],
                            sampler sampler_MainTex [[sampler(0)]])
{
    float4 c = _MainTex.sample(sampler_MainTex, in.texcoord);
    return c;
}
