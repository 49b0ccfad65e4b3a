#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 color;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]])
{
    return in.color;
}
