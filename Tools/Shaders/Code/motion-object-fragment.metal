#include <metal_stdlib>
using namespace metal;

struct Varyings
{
    float4 position [[position]];
    float4 current;
    float4 previous;
};

fragment float4 xlatMtlMain(Varyings in [[stage_in]])
{
    // Screen-space (0..1) movement since the last frame.
    return float4((in.current.xy / in.current.w - in.previous.xy / in.previous.w) * 0.5, 0.0, 1.0);
}
