#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float _value;
    float _Level;
};

struct Varyings
{
    float4 position [[position]];
    float3 direction;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texturecube<float> _TexA [[texture(0)]], sampler sampler_TexA [[sampler(0)]],
                            texturecube<float> _TexB [[texture(1)]], sampler sampler_TexB [[sampler(1)]])
{
    float4 a = _TexA.sample(sampler_TexA, in.direction, level(globals._Level));
    float4 b = _TexB.sample(sampler_TexB, in.direction, level(globals._Level));
    return mix(a, b, globals._value);
}
