#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4 _Color;
};

struct VertexIn
{
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
    float2 texcoord [[attribute(4)]];
};

struct Varyings
{
    float4 position [[position]];
    float4 color;
    float2 texcoord;
    float2 canvasPosition;
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.color = in.color * globals._Color;
    out.texcoord = in.texcoord;
    out.canvasPosition = in.position.xy;
    return out;
}
