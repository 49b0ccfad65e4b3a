#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4 _MainTex_ST;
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
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.color = in.color;
    out.texcoord = in.texcoord * globals._MainTex_ST.xy + globals._MainTex_ST.zw;
    return out;
}
