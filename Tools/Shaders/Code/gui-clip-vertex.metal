#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4x4 glstate_matrix_modelview0;
    float4x4 kavel_GUIClipTextureMatrix;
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
    float2 clipcoord;
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.color = in.color * globals._Color;
    out.texcoord = in.texcoord;
    out.clipcoord = (globals.kavel_GUIClipTextureMatrix * (globals.glstate_matrix_modelview0 * in.position)).xy;
    return out;
}
