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
                            sampler sampler_MainTex [[sampler(0)]])
{
    float a = _MainTex.sample(sampler_MainTex, in.texcoord).a;
    return float4(in.color.rgb, in.color.a * a);
}
