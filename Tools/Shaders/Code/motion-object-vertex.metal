#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4x4 kavel_ObjectToWorld;
    float4x4 _NonJitteredVP;
    float4x4 _PreviousVP;
    float4x4 _PreviousM;
    float _MotionVectorDepthBias;
    float _HasLastPositionData;
};

struct VertexIn
{
    float4 position [[attribute(0)]];
    // Last frame's object-space positions, bound by the node's alternative draw.
    float4 lastPosition [[attribute(8)]];
};

struct Varyings
{
    float4 position [[position]];
    float4 current;
    float4 previous;
};

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    float4 last = globals._HasLastPositionData > 0.5 ? float4(in.lastPosition.xyz, 1.0) : in.position;
    out.current = globals._NonJitteredVP * (globals.kavel_ObjectToWorld * in.position);
    out.previous = globals._PreviousVP * (globals._PreviousM * last);
    out.position = globals.glstate_matrix_mvp * in.position;
    // Pulled towards the camera so the object wins over its own depth.
    out.position.z += globals._MotionVectorDepthBias * out.position.w;
    return out;
}
