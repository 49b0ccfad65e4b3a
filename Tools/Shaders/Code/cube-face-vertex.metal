#include <metal_stdlib>
using namespace metal;

// The face quads of the cube filters: each corner carries its cube direction.
struct Globals
{
    float4x4 glstate_matrix_mvp;
};

struct VertexIn
{
    float4 position [[attribute(0)]];
    float3 texcoord [[attribute(4)]];
};

struct Varyings
{
    float4 position [[position]];
    float3 direction;
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.direction = in.texcoord;
    return out;
}
