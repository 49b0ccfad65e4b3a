#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
    float2 clipcoord;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]],
                            texture2d<float> _MainTex [[texture(0)]],
                            sampler sampler_MainTex [[sampler(0)]],
                            texture2d<float> _GUIClipTexture [[texture(1)]],
                            sampler sampler_GUIClipTexture [[sampler(1)]])
{
    float4 c = float4(in.color.rgb, in.color.a * _MainTex.sample(sampler_MainTex, in.texcoord).a);
    c.a *= _GUIClipTexture.sample(sampler_GUIClipTexture, in.clipcoord).a;
    return c;
}
