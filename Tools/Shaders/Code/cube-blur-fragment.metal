#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float _Level;
    float _Texel;
    float _Scale;
    float _Radius;
};

struct Varyings
{
    float4 position [[position]];
    float3 direction;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]], constant Globals& globals [[buffer(0)]],
                            texturecube<float> _MainTex [[texture(0)]], sampler sampler_MainTex [[sampler(0)]])
{
    // Taps over the plane across the direction, one source texel apart.
    float3 n = normalize(in.direction);
    float3 helper = abs(n.y) < 0.99 ? float3(0.0, 1.0, 0.0) : float3(1.0, 0.0, 0.0);
    float3 u = normalize(cross(helper, n));
    float3 v = cross(n, u);
    float spacing = globals._Texel * globals._Scale;
    int radius = int(globals._Radius);
    float4 sum = float4(0.0);
    float count = 0.0;
    for (int y = -radius; y <= radius; ++y)
    {
        for (int x = -radius; x <= radius; ++x)
        {
            sum += _MainTex.sample(sampler_MainTex, n + (float(x) * u + float(y) * v) * spacing,
                                   level(globals._Level));
            count += 1.0;
        }
    }
    return sum / count;
}
