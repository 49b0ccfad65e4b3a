#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4x4 glstate_matrix_modelview0;
    float _LightAsQuad;
};

struct VertexIn
{
    float4 position [[attribute(0)]];
    float3 normal [[attribute(2)]];
};

struct Varyings
{
    float4 position [[position]];
    float4 clip;
    float3 ray;
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.clip = out.position;
    // A quad brings each corner's view ray as its normal; a volume's ray is
    // its own view-space position.
    out.ray = mix((globals.glstate_matrix_modelview0 * in.position).xyz, in.normal, globals._LightAsQuad);
    return out;
}
