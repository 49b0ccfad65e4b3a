#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]])
{
    return float4(1.0, 0.0, 1.0, 1.0);
}
