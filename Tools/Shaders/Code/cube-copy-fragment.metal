#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float _Level;
};

struct Varyings
{
    float4 position [[position]];
    float3 direction;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texturecube<float> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    return _MainTex.sample(sampler_MainTex, in.direction, level(globals._Level));
}
