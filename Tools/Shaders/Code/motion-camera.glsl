#version 100
// Camera motion: last frame's clip position of every pixel's depth, found
// through this frame's inverse view-projection.
varying highp vec2 vs_TEXCOORD0;
varying highp vec2 vs_CLIP;
varying highp vec4 vs_PREVIOUS_NEAR;
varying highp vec4 vs_PREVIOUS_DEPTH;
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
attribute highp vec4 _glesVertex;
// GLSL ES 1.0 has no inverse(): the adjugate over the determinant.
highp mat4 InvertMatrix(highp mat4 m)
{
    highp float b00 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    highp float b01 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
    highp float b02 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
    highp float b03 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    highp float b04 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
    highp float b05 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
    highp float b06 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    highp float b07 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    highp float b08 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    highp float b09 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    highp float b10 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    highp float b11 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    highp float det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
    return mat4(m[1][1] * b11 - m[1][2] * b10 + m[1][3] * b09,
                m[0][2] * b10 - m[0][1] * b11 - m[0][3] * b09,
                m[3][1] * b05 - m[3][2] * b04 + m[3][3] * b03,
                m[2][2] * b04 - m[2][1] * b05 - m[2][3] * b03,
                m[1][2] * b08 - m[1][0] * b11 - m[1][3] * b07,
                m[0][0] * b11 - m[0][2] * b08 + m[0][3] * b07,
                m[3][2] * b02 - m[3][0] * b05 - m[3][3] * b01,
                m[2][0] * b05 - m[2][2] * b02 + m[2][3] * b01,
                m[1][0] * b10 - m[1][1] * b08 + m[1][3] * b06,
                m[0][1] * b08 - m[0][0] * b10 - m[0][3] * b06,
                m[3][0] * b04 - m[3][1] * b02 + m[3][3] * b00,
                m[2][1] * b02 - m[2][0] * b04 - m[2][3] * b00,
                m[1][1] * b07 - m[1][0] * b09 - m[1][2] * b06,
                m[0][0] * b09 - m[0][1] * b07 + m[0][2] * b06,
                m[3][1] * b01 - m[3][0] * b03 - m[3][2] * b00,
                m[2][0] * b03 - m[2][1] * b01 + m[2][2] * b00) / det;
}
void main()
{
    // The full-screen quad spans the unit square: its position is the uv.
    vs_TEXCOORD0 = _glesVertex.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vs_CLIP = gl_Position.xy / gl_Position.w;
    // Clip space is linear in depth: last frame's position is the one at
    // depth 0 plus the depth times the step, both interpolated over the quad.
    highp mat4 reproject = _PreviousVP * InvertMatrix(_NonJitteredVP);
    vs_PREVIOUS_NEAR = reproject * vec4(vs_CLIP, -1.0, 1.0);
    vs_PREVIOUS_DEPTH = reproject[2] * 2.0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    highp float depth = texture2D(_CameraDepthTexture, vs_TEXCOORD0).r;
    highp vec4 previous = vs_PREVIOUS_NEAR + depth * vs_PREVIOUS_DEPTH;
    // Screen-space (0..1) movement since the last frame.
    gl_FragData[0] = vec4((vs_CLIP - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
