#include <metal_stdlib>
using namespace metal;

struct Globals
{
    float4x4 glstate_matrix_mvp;
    float4x4 _NonJitteredVP;
    float4x4 _PreviousVP;
};

struct VertexIn
{
    float4 position [[attribute(0)]];
};

struct Varyings
{
    float4 position [[position]];
    float2 texcoord;
    float2 clip;
    float4 previousNear;
    float4 previousDepth;
};

// The Metal language has no matrix inverse: the adjugate over the determinant.
static float4x4 InvertMatrix(float4x4 m)
{
    float b00 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    float b01 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    float b02 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    float b03 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    float b04 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    float b05 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    float b06 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    float b07 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    float b08 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    float b09 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    float b10 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    float b11 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    float det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
    float4x4 adjugate(float4(m[1][1] * b11 - m[1][2] * b10 + m[1][3] * b09,
                             m[0][2] * b10 - m[0][1] * b11 - m[0][3] * b09,
                             m[3][1] * b05 - m[3][2] * b04 + m[3][3] * b03,
                             m[2][2] * b04 - m[2][1] * b05 - m[2][3] * b03),
                      float4(m[1][2] * b08 - m[1][0] * b11 - m[1][3] * b07,
                             m[0][0] * b11 - m[0][2] * b08 + m[0][3] * b07,
                             m[3][2] * b02 - m[3][0] * b05 - m[3][3] * b01,
                             m[2][0] * b05 - m[2][2] * b02 + m[2][3] * b01),
                      float4(m[1][0] * b10 - m[1][1] * b08 + m[1][3] * b06,
                             m[0][1] * b08 - m[0][0] * b10 - m[0][3] * b06,
                             m[3][0] * b04 - m[3][1] * b02 + m[3][3] * b00,
                             m[2][1] * b02 - m[2][0] * b04 - m[2][3] * b00),
                      float4(m[1][1] * b07 - m[1][0] * b09 - m[1][2] * b06,
                             m[0][0] * b09 - m[0][1] * b07 + m[0][2] * b06,
                             m[3][1] * b01 - m[3][0] * b03 - m[3][2] * b00,
                             m[2][0] * b03 - m[2][1] * b01 + m[2][2] * b00));
    return adjugate * (1.0 / det);
}

vertex Varyings xlatMtlMain(VertexIn in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    Varyings out;
    // The full-screen quad spans the unit square: its position is the uv.
    out.texcoord = in.position.xy;
    out.position = globals.glstate_matrix_mvp * in.position;
    out.clip = out.position.xy / out.position.w;
    // Device depth runs 0..1 and clip space is linear in it: last frame's
    // position is the one at depth 0 plus the depth times the step.
    float4x4 reproject = globals._PreviousVP * InvertMatrix(globals._NonJitteredVP);
    out.previousNear = reproject * float4(out.clip, 0.0, 1.0);
    out.previousDepth = reproject[2];
    return out;
}
