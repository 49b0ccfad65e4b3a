#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4 _TextureSampleAdd;
    float4 _ClipRect;
    float4 _MainTex_TexelSize;
    float _UseClipRect;
};

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
    float2 canvasPosition;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texture2d<float> _MainTex [[texture(0)]],
                            sampler sampler_MainTex [[sampler(0)]],
                            texture2d<float> _AlphaTex [[texture(1)]],
                            sampler sampler_AlphaTex [[sampler(1)]])
{
    float2 p = in.canvasPosition;
    if (globals._UseClipRect != 0.0 && (p.x < globals._ClipRect.x || p.y < globals._ClipRect.y ||
                                        p.x >= globals._ClipRect.z || p.y >= globals._ClipRect.w))
        discard_fragment();
    float4 c = _MainTex.sample(sampler_MainTex, in.texcoord);
    c.a = _AlphaTex.sample(sampler_AlphaTex, in.texcoord).r;
    return (c + globals._TextureSampleAdd) * in.color;
}
